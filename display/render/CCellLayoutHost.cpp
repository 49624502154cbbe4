/*
 * Gives the overlay host the shown state's image, or null.
 */
#include "display/render/CCellLayoutHost.h"

#include "display/CImageState.h"

const dcm::CDicomImage* CCellLayoutHost::GetCurrentDicomImage() const {
    return m_state != nullptr ? &m_state->image() : nullptr;
}
