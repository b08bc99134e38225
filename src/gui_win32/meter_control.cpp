// Painting of the progress meter (see meter_control.h).
//
// The picture is painted in the order the meter lists it: the whole client
// area in the background colour, the filled segments over it, the frame
// last, so a segment that reaches the edge never hides the frame. The
// meter's rectangles have exclusive right and bottom edges, as GDI's RECT.
// The paint goes through a memory bitmap, so a fast run of percentages does
// not flicker.

#include "gui_win32/meter_control.h"

#include "gui_win32/form_style.h"
#include "gui_win32/meter_accessible.h"

namespace tavzip::win32 {

namespace {

void Fill(HDC dc, const RECT& r, COLORREF color) {
    SetBkColor(dc, color);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

}  // namespace

const wchar_t* TMeterControl::ClassName() { return L"TAbMeter"; }

TMeterControl::TMeterControl(HWND parent, const std::string& name) {
    static const ATOM registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &TMeterControl::WindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = ClassName();
        return RegisterClassExW(&wc);
    }();
    (void)registered;
    window_ = CreateWindowExW(0, ClassName(), WideOf(name).c_str(), WS_CHILD | WS_VISIBLE, 0, 0, meter_.Width, meter_.Height, parent,
                              nullptr, GetModuleHandleW(nullptr), this);
    meter_.OnRepaint = [this](TAbCustomMeter&) {
        ++forcedRepaints_;
        InvalidateRect(window_, nullptr, FALSE);
        UpdateWindow(window_);
    };
}

TMeterControl::~TMeterControl() {
    if (IsWindow(window_)) SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
}

LRESULT CALLBACK TMeterControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<TMeterControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_ERASEBKGND: return 1;  // the paint covers every pixel
        case WM_SIZE:
            if (self) {
                self->meter_.Width = LOWORD(lParam);
                self->meter_.Height = HIWORD(lParam);
            }
            return 0;
        case WM_GETOBJECT: {
            const LRESULT object = MeterAccessibleObject(window, wParam, lParam, &TMeterControl::PercentOf);
            if (object) return object;
            break;
        }
        case WM_PRINTCLIENT:
            if (self) self->Paint(reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            if (self) self->Paint(dc);
            EndPaint(window, &ps);
            return 0;
        }
        default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int TMeterControl::PercentOf(HWND window) {
    const auto* self = reinterpret_cast<const TMeterControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->Percent() : 0;
}

void TMeterControl::Paint(HDC target) {
    RECT client;
    GetClientRect(window_, &client);
    const int w = client.right;
    const int h = client.bottom;
    if (w <= 0 || h <= 0) return;
    HDC dc = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, w, h);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);

    const TAbMeterPicture picture = meter_.Picture(w, h);
    Fill(dc, RECT{0, 0, w, h}, ColorOf(picture.Background));
    const COLORREF used = ColorOf(picture.SegmentColor);
    for (const TAbMeterRect& r : picture.Segments) Fill(dc, RECT{r.Left, r.Top, r.Right, r.Bottom}, used);
    if (picture.HasFrame) {
        const COLORREF topLeft = ColorOf(picture.FrameTopLeft);
        const COLORREF bottomRight = ColorOf(picture.FrameBottomRight);
        Fill(dc, RECT{0, 0, w, 1}, topLeft);
        Fill(dc, RECT{0, 0, 1, h}, topLeft);
        Fill(dc, RECT{0, h - 1, w, h}, bottomRight);
        Fill(dc, RECT{w - 1, 0, w, h}, bottomRight);
    }

    BitBlt(target, 0, 0, w, h, dc, 0, 0, SRCCOPY);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

}  // namespace tavzip::win32
