#pragma once
// The data dictionary.
#include "dcm/CDicomDictionary.h"
#include "dcm/Tag.h"
