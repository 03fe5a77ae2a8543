// Address lists, groups and mailboxes of a message's own header block into
// its record: the Sender, the Reply-To, From and receiver (To, Cc, Bcc) name
// and address lists. The field kind alone decides where a mailbox goes;
// groups are flattened into their mailboxes and their own names dropped.
// Address fields in a part's header block say nothing about the mail and are
// ignored.
#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "log/DebugLog.h"
#include "message/edge/InterfaceEdge.h"
#include "message/frame/CMimeMessage.h"
#include "message/indexing/HeaderFields.h"
#include "mime/Address.h"
#include "mime/AddressList.h"

namespace {

// One component of a mailbox (display name, local part or domain) as wide
// text: its encoded words in the character sets they name, raw 8-bit bytes
// as UTF-8 when they are UTF-8. False when the component is empty or does
// not convert; *pstrText is then left as it was.
bool ConvertMailboxComponent(const mime::String& strComponent, std::u16string* pstrText) {
    if (strComponent.empty())
        return false;
    const CConversion conversion = DecodeHeaderWords(strComponent, pstrText);
    if (conversion != CConversion::NoMemory)
        return conversion == CConversion::Converted;
    PELLORI_LOG(kMessageSource, "NULL == pszTmp");
    PELLORI_LOG(kMessageSource, "[Error] CMimeMessage::TraverseMailbox Can not allocate Memory");
    return false;
}

// The pair of arrays a mailbox of this kind of field goes to: names and
// addresses. None for the Sender, which keeps one mailbox.
std::pair<std::vector<std::u16string>*, std::vector<std::u16string>*> MailboxArrays(
    CMimeInfo* pMimeInfo, uint32_t dwKind) {
    switch (dwKind) {
        case kFieldSender:
            return {nullptr, nullptr};
        case kFieldReplyTo:
            return {&pMimeInfo->m_arrayReplyToName, &pMimeInfo->m_arrayReplyToAddress};
        case kFieldFrom:
            return {&pMimeInfo->m_arrayFromName, &pMimeInfo->m_arrayFromAddress};
        default:
            return {&pMimeInfo->m_arrayReceiverName, &pMimeInfo->m_arrayReceiverAddress};
    }
}

}  // namespace

void CMimeMessage::TraverseAddressList(CMimeInfo* pMimeInfo, DWORD dwKind,
                                       CMimeBodyInfo* pMimeBodyInfo,
                                       mime::AddressList* pAddressList) {
    if (pMimeInfo == nullptr) {
        LogTraverseHeadersNoRecord();
        return;
    }
    if (pAddressList == nullptr)
        return;
    const int nAddresses = pAddressList->numAddresses();
    // The arrays grow once for the list's addresses (a group may add more).
    if (pMimeBodyInfo == nullptr && dwKind > kFieldSender && dwKind <= kFieldReceiver) {
        const auto [pNames, pAddresses] = MailboxArrays(pMimeInfo, dwKind);
        const size_t nNeeded = pNames->size() + static_cast<size_t>(nAddresses);
        if (nNeeded > pNames->capacity()) {
            pNames->reserve(std::max(nNeeded, 2 * pNames->capacity()));
            pAddresses->reserve(std::max(nNeeded, 2 * pAddresses->capacity()));
        }
    }
    for (int i = 0; i < nAddresses; ++i) {
        mime::Address& address = pAddressList->addressAt(i);
        if (address.class_().isA(mime::ClassId::Group)) {
            TraverseGroup(pMimeInfo, dwKind, pMimeBodyInfo, static_cast<mime::Group*>(&address));
        } else if (address.class_().isA(mime::ClassId::Mailbox)) {
            TraverseMailbox(pMimeInfo, dwKind, pMimeBodyInfo,
                            static_cast<mime::Mailbox*>(&address));
        } else {
            PELLORI_LOG(kMessageSource, "CMimeMessage::TraverseAddressList");
        }
    }
}

void CMimeMessage::TraverseGroup(CMimeInfo* pMimeInfo, DWORD dwKind, CMimeBodyInfo* pMimeBodyInfo,
                                 mime::Group* pGroup) {
    if (pMimeInfo == nullptr) {
        LogTraverseHeadersNoRecord();
        return;
    }
    if (pGroup == nullptr)
        return;
    TraverseMailboxList(pMimeInfo, dwKind, pMimeBodyInfo, &pGroup->mailboxList());
}

void CMimeMessage::TraverseMailboxList(CMimeInfo* pMimeInfo, DWORD dwKind,
                                       CMimeBodyInfo* pMimeBodyInfo,
                                       mime::MailboxList* pMailboxList) {
    if (pMimeInfo == nullptr) {
        LogTraverseHeadersNoRecord();
        return;
    }
    if (pMailboxList == nullptr)
        return;
    const int nMailboxes = pMailboxList->numMailboxes();
    for (int i = 0; i < nMailboxes; ++i) {
        TraverseMailbox(pMimeInfo, dwKind, pMimeBodyInfo, &pMailboxList->mailboxAt(i));
    }
}

void CMimeMessage::TraverseMailbox(CMimeInfo* pMimeInfo, DWORD dwKind, CMimeBodyInfo* pMimeBodyInfo,
                                   mime::Mailbox* pMailbox) {
    if (pMimeInfo == nullptr) {
        LogTraverseHeadersNoRecord();
        return;
    }
    if (pMailbox == nullptr || pMimeBodyInfo != nullptr)
        return;
    if (dwKind < kFieldSender || dwKind > kFieldReceiver)
        return;

    // The display name as written, still encoded, so that its words are
    // read in their character sets as every other header text is.
    std::u16string strName;
    std::u16string strLocalPart;
    std::u16string strDomain;
    const bool bName = ConvertMailboxComponent(pMailbox->encodedDisplayName(), &strName);
    const bool bLocalPart = ConvertMailboxComponent(pMailbox->localPart(), &strLocalPart);
    const bool bDomain = ConvertMailboxComponent(pMailbox->domain(), &strDomain);

    if (dwKind == kFieldSender) {
        // The sender keeps its "@" even without a domain, and a component
        // that did not convert leaves what an earlier Sender field stored.
        if (bName)
            pMimeInfo->m_strSenderName = strName;
        if (bLocalPart)
            pMimeInfo->m_strSenderAddress = strLocalPart;
        pMimeInfo->m_strSenderAddress += u'@';
        if (bDomain)
            pMimeInfo->m_strSenderAddress += strDomain;
        return;
    }

    std::u16string strAddress = std::move(strLocalPart);
    strAddress += u'@';
    strAddress += strDomain;
    // A mailbox without a domain is its bare local part.
    const size_t nEnd = strAddress.find_last_not_of(u'@');
    strAddress.erase(nEnd == std::u16string::npos ? 0 : nEnd + 1);

    // Every mailbox adds one entry to both arrays of its pair, empty or not,
    // so that entry i of the names and of the addresses is the same mailbox.
    const auto [pNames, pAddresses] = MailboxArrays(pMimeInfo, dwKind);
    pNames->push_back(std::move(strName));
    try {
        pAddresses->push_back(std::move(strAddress));
    } catch (...) {
        pNames->pop_back();  // the pair stays aligned when memory runs out
        throw;
    }
}
