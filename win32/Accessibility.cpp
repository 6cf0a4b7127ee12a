/*
 * Gives windows an accessible name or role through the system's COM property services, with a hook
 * in front that can take the annotation instead. Annotate asks the installed annotator first and
 * otherwise calls AnnotateForSystem, which fetches a shared services pointer and writes only the
 * fields that are set. That pointer is made on first use, from ole32 functions looked up at run
 * time, so the first call decides which thread initialises COM for it.
 */
#include "Accessibility.h"

#include "Application.h"
#include "hook.h"

namespace pocherkon::Accessibility {
namespace {

// Spelled out here: the import libraries do not carry them on every
// tool chain.
constexpr GUID kClsidAccPropServices = {
    0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr GUID kIidAccPropServices = {
    0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr GUID kPropIdName = {
    0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
constexpr GUID kPropIdRole = {
    0xcb905ff2, 0x7bd1, 0x4c05, {0xb3, 0xc8, 0xe6, 0xc2, 0x41, 0x36, 0x4d, 0x70}};

template <class Function> Function Ole32Function(const char *name) {
    // One handle per function type, since each instantiation has its own static. The library is
    // not freed here, so the pointers handed out stay valid.
    static HMODULE module = Application::LoadSystemLibrary(L"ole32.dll");
    return module ? reinterpret_cast<Function>(
                        reinterpret_cast<void (*)()>(GetProcAddress(module, name)))
                  : nullptr;
}

// The property services, made once on the user-interface thread and kept
// for the life of the process, as the windows they annotate are.
IAccPropServices *PropertyServices() {
    // A failure is kept too: if this first attempt gives null, later calls return null without
    // trying again.
    static IAccPropServices *services = []() -> IAccPropServices * {
        using Initialize = HRESULT(WINAPI *)(void *, DWORD);
        using Create = HRESULT(WINAPI *)(REFCLSID, IUnknown *, DWORD, REFIID, void **);
        const auto initialize = Ole32Function<Initialize>("CoInitializeEx");
        const auto create = Ole32Function<Create>("CoCreateInstance");
        if (!initialize || !create)
            return nullptr;
        // Already initialised on this thread, in whatever mode, is as good.
        initialize(nullptr, COINIT_APARTMENTTHREADED);
        void *made = nullptr;
        if (FAILED(create(kClsidAccPropServices, nullptr, CLSCTX_INPROC_SERVER, kIidAccPropServices,
                          &made)))
            return nullptr;
        return static_cast<IAccPropServices *>(made);
    }();
    return services;
}

} // namespace

Annotator SetAnnotator(Annotator annotator) {
    return Hook<Annotator>::Install(std::move(annotator));
}

bool AnnotateForSystem(const Annotation &annotation) {
    IAccPropServices *services = PropertyServices();
    if (!services)
        return false;
    // Both properties are tried even when the first is refused, and one refusal makes the result
    // false. With an empty name and role 0 nothing is sent, and the answer is still true.
    bool taken = true;
    if (!annotation.name.empty())
        taken &= SUCCEEDED(services->SetHwndPropStr(annotation.window, OBJID_CLIENT, CHILDID_SELF,
                                                    kPropIdName, annotation.name.c_str()));
    if (annotation.role) {
        VARIANT role{};
        role.vt = VT_I4;
        role.lVal = annotation.role;
        taken &= SUCCEEDED(services->SetHwndProp(annotation.window, OBJID_CLIENT, CHILDID_SELF,
                                                 kPropIdRole, role));
    }
    return taken;
}

bool Annotate(const Annotation &annotation) {
    if (const Annotator &annotator = Hook<Annotator>::Installed())
        return annotator(annotation);
    return AnnotateForSystem(annotation);
}

} // namespace pocherkon::Accessibility
