// Look-ups in the main window's design (see main_form_design.h).

#include "app/main_form_design.h"

#include <algorithm>
#include <array>

#include "app/build_settings.h"
#include "platform/platform_error.h"

namespace tavzip {

namespace {

// Counts the rows that take the focus. It is constexpr so the count can size the arrays in
// TabOrder at compile time; in the table shown, the ten rows from edtID to btnClose count.
constexpr size_t CountTabStops() {
    size_t count = 0;
    for (const TFormControl& control : TMainFormDesign::Controls) {
        if (control.TabOrder != TFormControl::NoTabStop) ++count;
    }
    return count;
}

}  // namespace

// Linear search by exact name in table order, so only the first row with a given name is ever
// found.
const TFormControl* FindFormControl(std::string_view name) {
    for (const TFormControl& control : TMainFormDesign::Controls) {
        if (name == control.Name) return &control;
    }
    return nullptr;
}

const TFormControl& FormControl(TControl control) {
    // Every name ControlName can return must have a row, or the assert fails.
    const TFormControl* row = FindFormControl(ControlName(control));
    Assert(row != nullptr, "FormControl: the control is not on the form");
    return *row;
}

std::span<const char* const> TabOrder() {
    // Built once, on the first call. The stable sort keeps table order among rows with equal
    // TabOrder values.
    static const auto order = [] {
        std::array<const TFormControl*, CountTabStops()> stops{};
        size_t n = 0;
        for (const TFormControl& control : TMainFormDesign::Controls) {
            if (control.TabOrder != TFormControl::NoTabStop) stops[n++] = &control;
        }
        std::stable_sort(stops.begin(), stops.end(),
                         [](const TFormControl* a, const TFormControl* b) { return a->TabOrder < b->TabOrder; });
        std::array<const char*, CountTabStops()> names{};
        for (size_t i = 0; i < names.size(); ++i) names[i] = stops[i]->Name;
        return names;
    }();
    return order;
}

std::string DesignedText(const TFormControl& control) {
    // Only a null Text turns into the upload page address; an empty string stays empty.
    return control.Text ? std::string(control.Text) : UploadPageAddress();
}

}  // namespace tavzip
