// The module entry and the library's one exported function.
#include "log/DebugLog.h"
#include "message/frame/CMimeMessage.h"
#include "pellori/Pellori.h"

namespace {

constexpr char16_t kModuleName[] = u"Pellori";

// The module entry: names the debug log when the library is loaded into a
// process (LoadLibrary or dlopen), and does nothing else. It is the
// initialiser of a static object, so it runs in both builds at load time
// without an OS-specific entry point; the log is constant-initialised, so it
// is ready however the loader orders the initialisers.
struct CModuleEntry {
    CModuleEntry() noexcept {
        try {
            g_DebugLog.SetModuleName(kModuleName);
        } catch (...) {
            // The name is set again by CreateMimeMessage.
        }
    }
};

const CModuleEntry g_moduleEntry;

}  // namespace

extern "C" PELLORI_EXPORT IMimeMessage* CreateMimeMessage(void) {
    try {
        g_DebugLog.SetModuleName(kModuleName);
    } catch (...) {
        // Naming the log never stops the object from being made.
    }
    return CMimeMessage::Create();
}
