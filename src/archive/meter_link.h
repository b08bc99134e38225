// A meter link: what the zipper passes its progress percentages to. The
// windows link it to a meter control (app/meter.h); the archive layer knows
// only this side of it.
#pragma once

#include <cstdint>

#include "archive/base_component.h"

namespace tavzip {

class TAbMeterLink : public TAbBaseComponent {
public:
    virtual void ShowProgress(uint8_t progress) = 0;
    virtual void ClearProgress() = 0;
};

}  // namespace tavzip
