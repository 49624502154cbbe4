#pragma once
// Input streams and the data set reader.
#include "dcm/CDicomException.h"
#include "dcm/CDicomStream.h"
#include "dcm/CDicomTagStream.h"
