#pragma once
// The image object with its typed accessors and private attributes.
#include "dcm/AutomationDate.h"
#include "dcm/CDicomException.h"
#include "dcm/CDicomImage.h"
#include "dcm/PrivateAttributes.h"
#include "dcm/Variant.h"
