// Notice texts appended as new text parts, and the warning part.
//
// SetBodyMessage and AddBodyMessage add one text/plain part per text body of
// the message; AddWarningBodyPart keeps one text/X-MalwareWarning part. Every
// new part is quoted-printable over the readable text itself, so that a
// reader shows the text (the host's bytes; for AddBodyMessage the body's own
// text, its transfer encoding undone, followed by the host's text).
//
// The parts go into the tree at once and reach the file with SaveAs; the
// records do not list them until the saved mail is parsed again.
#include <string>
#include <string_view>
#include <vector>

#include "decode/AnsiText.h"
#include "foundation/Text.h"
#include "log/DebugLog.h"
#include "message/edge/InterfaceEdge.h"
#include "message/edits/NoticeParts.h"
#include "message/frame/CMimeMessage.h"
#include "mime/BodyPart.h"
#include "mime/Message.h"

namespace {

// The buffer a notice text is converted into, terminator included.
constexpr int kMaxBufferSize = 4096;

constexpr std::string_view kWarningSubtype = "X-MalwareWarning";

}  // namespace

bool CMimeMessage::AddPlainBodyPart(mime::Message* pMessage, CMimeBodyInfo* pBodyInfo,
                                    const mime::String& strBodyContext) {
    return AddTextBodyPart(pMessage, pBodyInfo, strBodyContext, "plain");
}

bool CMimeMessage::AddTextBodyPart(mime::Message* pMessage, CMimeBodyInfo* pBodyInfo,
                                   const mime::String& strBodyContext,
                                   const mime::String& strSubtype) {
    if (pMessage == nullptr || pBodyInfo == nullptr)
        return false;
    if (strBodyContext.empty()) {
        PELLORI_LOG(kMessageSource, "TRUE == strBodyContext.empty()");
        return false;
    }
    AppendNoticePart(*pMessage, FindMimeInfoOf(m_mapMimeInfo, pMessage),
                     NewNoticePart(strBodyContext, strSubtype));
    return true;
}

bool CMimeMessage::ClearWarningBodyPart(mime::Message* pMessage, const mime::String& strSubtype) {
    if (pMessage == nullptr) {
        PELLORI_LOG(kMessageSource, "[ERROR]ClearWarningBodyPart> invalid parameter");
        return false;
    }
    std::u16string strWide;
    if (!ConvertUnicode(strSubtype, &strWide))
        strWide.clear();
    PELLORI_LOG(kMessageSource, "[INFO]ClearWarningBodyPart> Subtype to clear:%s",
                foundation::Utf16ToUtf8(strWide).c_str());
    RemoveTextParts(*pMessage, FindMimeInfoOf(m_mapMimeInfo, pMessage), strSubtype);
    return true;
}

namespace {

// The host's text in the ANSI code page, without its terminator, as slots 33
// and 34 take it: it must fit the 4096-byte buffer. False (logged) when it
// does not or cannot be converted.
bool ConvertNoticeText(const PELLORI_WCHAR* szMessage, int32_t nSize, mime::String* pstrText) {
    const std::u16string strMessage = FromHostText(szMessage);
    char szAddMessage[kMaxBufferSize] = {};
    const int nWritten =
        Util_ConvertWideCharToMultiByte(strMessage.c_str(), nSize, szAddMessage, kMaxBufferSize);
    if (nWritten <= 0) {
        PELLORI_LOG(kMessageSource,
                    "0 == Util_ConvertWideCharToMultiByte((LPCTSTR)szMessage, (int)nSize, "
                    "szAddMessage, MAX_BUFFER_SIZE)");
        return false;
    }
    pstrText->assign(szAddMessage, static_cast<size_t>(nWritten - 1));
    return true;
}

// The text bodies that get a notice, in order: those still in the mail (a
// warning part taken out by AddWarningBodyPart keeps its record).
std::vector<CMimeBodyInfo*> NoticeBodies(const CMimeInfo& mimeInfo) {
    std::vector<CMimeBodyInfo*> arrayBody;
    for (CMimeBodyInfo* pBodyInfo : mimeInfo.m_arrayNormalBody)
        if (pBodyInfo == nullptr || !IsTakenOut(mimeInfo, *pBodyInfo))
            arrayBody.push_back(pBodyInfo);
    return arrayBody;
}

}  // namespace

// ------------------------------------------------------------------ slots

CMimeInfo* CMimeMessage::NoticeRecord(const WCHAR* szMessage, int32_t nSize,
                                      DWORD dwMailIndex) const {
    if (!IsMailIndexInRange(dwMailIndex))
        return nullptr;
    if (szMessage == nullptr || nSize < 1) {
        PELLORI_LOG(kMessageSource, "NULL == szMessage");
        return nullptr;
    }
    if (nSize > kMaxBufferSize - 1)
        return nullptr;
    CMimeInfo* pMimeInfo = LookupMimeInfo(dwMailIndex);
    if (pMimeInfo == nullptr || pMimeInfo->m_arrayNormalBody.empty())
        return nullptr;
    return pMimeInfo;
}

CMimeMessage::DWORD CMimeMessage::AddBodyMessage(const WCHAR* szMessage, int32_t nSize,
                                                 int32_t dwMailIndex) {
    return Guarded("AddBodyMessage", DWORD{0}, [&]() -> DWORD {
        const DWORD dwIndex = static_cast<DWORD>(dwMailIndex);
        CMimeInfo* pMimeInfo = NoticeRecord(szMessage, nSize, dwIndex);
        if (pMimeInfo == nullptr)
            return 0;
        mime::String strAddMessage;
        if (!ConvertNoticeText(szMessage, nSize, &strAddMessage))
            return 0;

        mime::Message* pMessage = m_arrayMimeInfo[dwIndex];
        // Each body's text is taken before any part is added: adding the
        // first part may move the body of a single-part message.
        const std::vector<CMimeBodyInfo*> arrayBody = NoticeBodies(*pMimeInfo);
        std::vector<mime::String> arrayText;
        arrayText.reserve(arrayBody.size());
        for (const CMimeBodyInfo* pBodyInfo : arrayBody)
            arrayText.push_back(pBodyInfo == nullptr
                                    ? mime::String()
                                    : DecodedBodyBytes(*pBodyInfo) + strAddMessage);
        DWORD dwResult = 0;
        for (size_t i = 0; i < arrayBody.size(); ++i)
            dwResult = AddPlainBodyPart(pMessage, arrayBody[i], arrayText[i]) ? 1 : 0;
        return dwResult;
    });
}

CMimeMessage::DWORD CMimeMessage::AddWarningBodyPart(const WCHAR* szMessage, int32_t nSize,
                                                     int32_t dwMailIndex) {
    return Guarded("AddWarningBodyPart", DWORD{0}, [&]() -> DWORD {
        const DWORD dwIndex = static_cast<DWORD>(dwMailIndex);
        CMimeInfo* pMimeInfo = NoticeRecord(szMessage, nSize, dwIndex);
        if (pMimeInfo == nullptr)
            return 0;

        mime::Message* pMessage = m_arrayMimeInfo[dwIndex];
        const mime::String strSubtype(kWarningSubtype);
        // The old warning goes first, also when the new text cannot be had.
        ClearWarningBodyPart(pMessage, strSubtype);
        mime::String strAddMessage;
        if (!ConvertNoticeText(szMessage, nSize, &strAddMessage))
            return 0;

        // One warning part, holding the newest text, whatever the number of
        // bodies and whether the text was added before: the old part is gone
        // by now, and a mail must not be left without its warning.
        if (m_strWarningText.find(strAddMessage) == mime::String::npos)
            m_strWarningText += strAddMessage;
        return AddTextBodyPart(pMessage, pMimeInfo->m_arrayNormalBody.front(), strAddMessage,
                               strSubtype)
                   ? 1
                   : 0;
    });
}

CMimeMessage::DWORD CMimeMessage::SetBodyMessage(const char* szMessage, int32_t nLength,
                                                 int32_t dwMailIndex) {
    return Guarded("SetBodyMessage", DWORD{0}, [&]() -> DWORD {
        const DWORD dwIndex = static_cast<DWORD>(dwMailIndex);
        if (!IsMailIndexInRange(dwIndex))
            return 0;
        if (szMessage == nullptr || nLength < 1) {
            PELLORI_LOG(kMessageSource, "NULL == szMessage");
            return 0;
        }
        mime::Message* pMessage = m_arrayMimeInfo[dwIndex];
        const auto itMimeInfo = m_mapMimeInfo.find(pMessage);
        if (itMimeInfo == m_mapMimeInfo.end()) {
            PELLORI_LOG(kMessageSource, "FALSE == m_mapMimeInfo.Lookup(pMessage, pMimeInfo)");
            PELLORI_LOG(kMessageSource,
                        "[Error] CMimeMessage::SetBodyMessage -> FALSE == "
                        "m_mapMimeInfo.Lookup(pMessage, pMimeInfo)");
            return 0;
        }
        const CMimeInfo* pMimeInfo = itMimeInfo->second.get();
        if (pMimeInfo == nullptr) {
            PELLORI_LOG(kMessageSource, "NULL == pMimeInfo");
            PELLORI_LOG(kMessageSource,
                        "[Error] CMimeMessage::SetBodyMessage -> NULL == pMimeInfo");
            return 0;
        }
        if (pMimeInfo->m_arrayNormalBody.empty()) {
            PELLORI_LOG(kMessageSource,
                        "[Error] CMimeMessage::SetBodyMessage -> 0 == m_arrayNormalBody.GetSize()");
            return 0;
        }
        const mime::String strMessage(szMessage, static_cast<size_t>(nLength));
        const std::vector<CMimeBodyInfo*> arrayBody = NoticeBodies(*pMimeInfo);
        DWORD dwResult = 0;
        for (CMimeBodyInfo* pBodyInfo : arrayBody)
            dwResult = AddPlainBodyPart(pMessage, pBodyInfo, strMessage) ? 1 : 0;
        return dwResult;
    });
}
