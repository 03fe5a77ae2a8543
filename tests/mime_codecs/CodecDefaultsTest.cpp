#include <gtest/gtest.h>

#include "mime/Base64.h"
#include "mime/QuotedPrintable.h"
#include "mime/Uuencode.h"

namespace {

// The encoders write mail's own line end unless told otherwise; the
// quoted-printable decoder writes LF unless told otherwise.
TEST(CodecDefaults, EncodersWriteCrLfAndTheDecoderLf) {
    EXPECT_EQ(mime::Base64Encoder().encode("f"), "Zg==\r\n");
    EXPECT_EQ(mime::QuotedPrintableEncoder().encode("a\nb"), "a\r\nb");
    EXPECT_EQ(mime::QuotedPrintableDecoder().decode("a\r\nb"), "a\nb");
    mime::Uuencode uu;
    uu.setFileName("f");
    uu.encode();
    EXPECT_EQ(uu.asciiChars(), "begin 644 f\r\n`\r\nend\r\n");
}

}  // namespace
