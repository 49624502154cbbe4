#pragma once
// The element model: tags, element classes, their factories.
#include "dcm/CDicomBinaryTags.h"
#include "dcm/CDicomException.h"
#include "dcm/CDicomSequence.h"
#include "dcm/CDicomTag.h"
#include "dcm/CDicomTagFactory.h"
#include "dcm/CDicomTextTags.h"
#include "dcm/CTagFactory.h"
#include "dcm/Tag.h"
