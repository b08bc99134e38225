// What a screen reader learns of a progress meter: the accessible object
// the meter window hands out when asked (WM_GETOBJECT). It is the system's
// own object for the window, with the meter's name (its window text, which
// the form sets to the caption of the label beside it), except that it
// calls itself a progress bar and gives the shown percentage as its value
// ("40%"), as the system's progress bar does.
#pragma once

#include "platform/windows_api.h"

namespace tavzip::win32 {

// The answer to WM_GETOBJECT for a meter window: the accessible object's
// reference for the client area (objectId OBJID_CLIENT), else 0, which
// lets the system answer. percent reports the shown percentage while the
// window lives.
LRESULT MeterAccessibleObject(HWND meter, WPARAM wParam, LPARAM objectId, int (*percent)(HWND meter));

}  // namespace tavzip::win32
