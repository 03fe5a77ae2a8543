// COM for the thread, and ISO-2022-JP through the MLang conversion object.
#include "platform/win32/Win32.h"
// (Win32.h first: it tames the macros of <windows.h>.)
#include <objbase.h>
// objbase.h before mlang.h, which needs the COM declarations.
#include <mlang.h>

#include <climits>
#include <vector>

#include "platform/Platform.h"

namespace platform {

namespace {

// The import libraries lack these two GUIDs, so they are defined here.
constexpr GUID kClsidCMLangConvertCharset = {
    0xD66D6F99, 0xCDAA, 0x11D0, {0xB8, 0x22, 0x00, 0xC0, 0x4F, 0xC9, 0xB3, 0x1F}};
constexpr GUID kIidIMLangConvertCharset = {
    0xD66D6F98, 0xCDAA, 0x11D0, {0xB8, 0x22, 0x00, 0xC0, 0x4F, 0xC9, 0xB3, 0x1F}};

constexpr UINT kCodePageIso2022Jp = 50220;
constexpr UINT kCodePageUtf16Le = 1200;

// Releases the object on every way out.
class ConverterHolder {
public:
    ~ConverterHolder() {
        if (m_converter)
            m_converter->Release();
    }
    IMLangConvertCharset** out() { return &m_converter; }
    IMLangConvertCharset* operator->() const { return m_converter; }

private:
    IMLangConvertCharset* m_converter = nullptr;
};

}  // namespace

ComApartment::ComApartment() : m_hr(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}

ComApartment::~ComApartment() {
    // Only a successful initialisation (S_OK or S_FALSE) is balanced; a
    // thread already in another apartment (RPC_E_CHANGED_MODE) is left alone.
    if (SUCCEEDED(m_hr))
        ::CoUninitialize();
}

int32_t ConvertIso2022JpToUtf16(std::string_view bytes, std::u16string* out,
                                Iso2022JpStep* reached) {
    if (reached)
        *reached = Iso2022JpStep::None;
    if (!out)
        return E_INVALIDARG;
    out->clear();
    if (bytes.size() > UINT_MAX / 2)
        return E_INVALIDARG;

    ConverterHolder converter;
    HRESULT hr =
        ::CoCreateInstance(kClsidCMLangConvertCharset, nullptr, CLSCTX_INPROC_SERVER,
                           kIidIMLangConvertCharset, reinterpret_cast<void**>(converter.out()));
    if (FAILED(hr))
        return hr;
    if (reached)
        *reached = Iso2022JpStep::Created;
    hr = converter->Initialize(kCodePageIso2022Jp, kCodePageUtf16Le, 0);
    if (FAILED(hr))
        return hr;
    if (reached)
        *reached = Iso2022JpStep::Initialized;

    // The object takes non-const input; it does not write to it.
    std::vector<CHAR> source(bytes.begin(), bytes.end());
    source.push_back('\0');
    UINT sourceSize = static_cast<UINT>(bytes.size());
    UINT size = 0;
    hr = converter->DoConversionToUnicode(source.data(), &sourceSize, nullptr, &size);
    if (FAILED(hr))
        return hr;
    if (reached)
        *reached = Iso2022JpStep::Sized;
    if (size == 0)
        return hr;

    std::vector<WCHAR> text(static_cast<size_t>(size) + 1, L'\0');
    sourceSize = static_cast<UINT>(bytes.size());
    hr = converter->DoConversionToUnicode(source.data(), &sourceSize, text.data(), &size);
    if (FAILED(hr))
        return hr;
    if (size > text.size() - 1)
        size = static_cast<UINT>(text.size() - 1);
    *out = win32::FromWide(text.data(), size);
    if (reached)
        *reached = Iso2022JpStep::Converted;
    return hr;
}

}  // namespace platform
