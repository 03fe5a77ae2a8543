// What the subject and notice tests share as a host: a mail loaded from a
// fixture, SaveAs into a folder of the test's own, and a second object that
// parses what was saved, so that every edit is checked on the mail a reader
// gets, through the getters.
#pragma once

#include <gtest/gtest.h>

#include "Host.h"
#include "pellori/Pellori.h"

namespace edit_test {

using host_test::DWORD;
using host_test::HostString;
using host_test::ObjectPtr;
using host_test::ReadFixture;
using host_test::ReleaseObject;
using host_test::Utf8;
using host_test::WCHAR;
using host_test::Wide;

class EditTest : public host_test::MailTest {
protected:
    EditTest() : MailTest("pellori-edit-") {}

    // Saved() parsed again.
    ObjectPtr SavedAndParsed() { return Parse(Saved()); }
};

}  // namespace edit_test
