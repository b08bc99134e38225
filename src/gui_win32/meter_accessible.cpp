// The meter's accessible object (see meter_accessible.h).
//
// Every question but the role and the value goes to the system's standard
// object for the window's client area (CreateStdAccessibleObject), so the
// name, place, state and navigation are those any window has. The object
// may outlive the window in a screen reader's hands: it keeps the window
// handle only and asks the window for its percentage while it exists.

#include "gui_win32/meter_accessible.h"

#include <oleacc.h>

#include <atomic>
#include <string>

namespace tavzip::win32 {

namespace {

// True only when the VARIANT is a 4-byte integer holding CHILDID_SELF, which names the object
// itself rather than one of its children.
bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// Holds one reference to the system's standard client object in standard_ and gives it up when its
// own count reaches zero. Only get_accRole and get_accValue for the object itself are answered
// here; every other call goes to standard_.
class TMeterAccessible final : public IAccessible {
public:
    // Takes over the caller's reference to standard rather than adding one. The count starts at 1,
    // the creator's reference.
    TMeterAccessible(HWND meter, IAccessible* standard, int (*percent)(HWND))
        : meter_(meter), standard_(standard), percent_(percent) {}

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        // IAccessible derives from IDispatch, which derives from IUnknown, so the same pointer
        // answers all three. Each success adds a reference that the caller must release.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, __uuidof(IAccessible))) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The counter is atomic, so AddRef and Release called on different threads do not lose counts.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The decremented count is kept in a local because the members are gone after delete this;
        // the call then returns 0.
        const ULONG left = --references_;
        if (left == 0) {
            // The only place the standard object's reference is given up. It happens before the
            // object deletes itself.
            standard_->Release();
            delete this;
        }
        return left;
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return standard_->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return standard_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return standard_->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT* badArgument) override {
        return standard_->Invoke(id, iid, locale, flags, parameters, result, exception, badArgument);
    }

    // IAccessible: what makes the meter a progress bar.
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        // Children keep the standard object's role; only the object itself reports a progress bar.
        if (!IsSelf(child)) return standard_->get_accRole(child, role);
        if (!role) return E_POINTER;
        role->vt = VT_I4;
        role->lVal = ROLE_SYSTEM_PROGRESSBAR;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        if (!IsSelf(child)) return standard_->get_accValue(child, value);
        if (!value) return E_POINTER;
        *value = nullptr;
        // *value is set to null first, so the caller gets a null BSTR on each failure. The window
        // check comes before percent_ is called, because a screen reader may hold this object
        // after the meter window is destroyed.
        if (!IsWindow(meter_)) return E_FAIL;  // the window is gone
        *value = SysAllocString((std::to_wstring(percent_(meter_)) + L"%").c_str());
        return *value ? S_OK : E_OUTOFMEMORY;
    }

    // IAccessible: the rest as any window has it.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override { return standard_->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return standard_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        return standard_->get_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
        return standard_->get_accDescription(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return standard_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return standard_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return standard_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return standard_->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return standard_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        return standard_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override {
        return standard_->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return standard_->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return standard_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return standard_->put_accValue(child, value);
    }

private:
    // The destructor is private, so the object can only be destroyed by Release dropping the count
    // to zero.
    ~TMeterAccessible() = default;

    // Only the window handle is kept, with no pointer to the control, so a handle to a destroyed
    // window is caught by IsWindow.
    HWND meter_;
    IAccessible* standard_;
    int (*percent_)(HWND);
    std::atomic<ULONG> references_{1};
};

}  // namespace

// Only OBJID_CLIENT is answered; any other object id returns 0, and the window procedure then lets
// DefWindowProcW answer. OBJID_CLIENT is a negative LONG, so comparing the low 32 bits matches
// whether or not lParam arrived sign-extended.
LRESULT MeterAccessibleObject(HWND meter, WPARAM wParam, LPARAM objectId, int (*percent)(HWND meter)) {
    if (static_cast<LONG>(objectId) != OBJID_CLIENT) return 0;
    IAccessible* standard = nullptr;
    // If the standard object cannot be made, 0 lets the system give its default answer.
    if (FAILED(CreateStdAccessibleObject(meter, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&standard))) ||
        !standard) {
        return 0;
    }
    // The new object owns the standard reference, and its count is 1.
    auto* accessible = new TMeterAccessible(meter, standard, percent);
    const LRESULT reference = LresultFromObject(__uuidof(IAccessible), wParam, accessible);
    // If LresultFromObject failed, this Release drops the count to zero, which frees both objects,
    // and the negative error value is returned.
    accessible->Release();  // the reference holds its own
    return reference;
}

}  // namespace tavzip::win32
