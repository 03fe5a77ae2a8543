// The parse, walk and uuencode tests reach the object's content, tree and
// index through this peer, and print the index as text so that a failing
// case shows the whole structure it got beside the one it wanted.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "message/edge/InterfaceEdge.h"
#include "message/frame/CMimeMessage.h"
#include "mime/Body.h"
#include "mime/Entity.h"
#include "mime/Message.h"
#include "records/MimeInfo.h"

template <class Tag>
struct CMimeMessageTestPeer;

struct TraverseTestTag {};

template <>
struct CMimeMessageTestPeer<TraverseTestTag> {
    static const CMimeInfoArray& Messages(const CMimeMessage& obj) { return obj.m_arrayMimeInfo; }
    static size_t RecordCount(const CMimeMessage& obj) { return obj.m_mapMimeInfo.size(); }
    static CMimeInfo* Record(const CMimeMessage& obj, uint32_t dwMailIndex) {
        return obj.FindMimeInfo(dwMailIndex);
    }
    static mime::Message* Tree(const CMimeMessage& obj) { return obj.m_pMailMessage.get(); }
    static uint32_t Parsed(const CMimeMessage& obj) { return obj.m_bParsed; }
    static uint64_t ContentLength(const CMimeMessage& obj) { return obj.m_nContentLength; }
    static const mime::String& Content(const CMimeMessage& obj) { return obj.m_strContent.str(); }

    static void ConvertUuencodedParts(CMimeMessage& obj, mime::Entity* pEntity) {
        obj.ConvertUuencodedParts(pEntity);
    }
    static bool IsUuencodeBegin(std::string_view text, int32_t nPosition, int32_t nLength) {
        return CMimeMessage::IsUuencodeBegin(text, nPosition, nLength);
    }
    static int32_t FindUuencodeEnd(std::string_view text, int32_t nPosition, int32_t nLength) {
        return CMimeMessage::FindUuencodeEnd(text, nPosition, nLength);
    }
    static void TraverseMessage(CMimeMessage& obj, mime::Message* pMessage) {
        obj.TraverseMessage(pMessage);
    }
    static void TraverseBody(CMimeMessage& obj, CMimeInfo* pMimeInfo, mime::Body* pBody) {
        obj.TraverseBody(pMimeInfo, pBody);
    }
    static void TraverseBodyPart(CMimeMessage& obj, CMimeInfo* pMimeInfo,
                                 CMimeBodyInfo* pMimeBodyInfo, mime::BodyPart* pBodyPart) {
        obj.TraverseBodyPart(pMimeInfo, pMimeBodyInfo, pBodyPart);
    }
};

using TraverseAccess = CMimeMessageTestPeer<TraverseTestTag>;

namespace traverse_test {

struct ReleaseObject {
    void operator()(CMimeMessage* obj) const { obj->Release(); }
};
using ObjectPtr = std::unique_ptr<CMimeMessage, ReleaseObject>;

inline ObjectPtr NewObject() {
    ObjectPtr obj(CMimeMessage::Create());
    EXPECT_NE(obj, nullptr);
    return obj;
}

// Opens a file by its path in this build's form; the result code.
inline uint32_t OpenPath(CMimeMessage& obj, const std::u16string& path) {
    return obj.Open(ToHostText(path));
}

// Parses the bytes through SetBuffer and ParseBuffer; the result code.
inline uint32_t ParseText(CMimeMessage& obj, std::string_view mail) {
    EXPECT_EQ(obj.SetBuffer(mail.data(), static_cast<PELLORI_DWORD>(mail.size())), 0u);
    return obj.ParseBuffer();
}

// The index of a parsed mail, one line per message and one per part in part
// order:
//   mail 1
//     2 [1,0] text/plain N0 msg=-
// Filing: A<i> at position i of the attachments, N<i> of the text bodies,
// "-" in neither. msg: the dwMailIndex of the message in m_pMessage, "outer"
// for the outer message, "-" for none.
std::string DumpIndex(const CMimeMessage& obj);

}  // namespace traverse_test
