// Helpers of the MIME library tests: parse a text, dump a tree's structure,
// collect repairs.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mime/Mime.h"

namespace mimetest {

// Records every repair the parser reports.
struct RecordingSink : mime::RepairSink {
    std::vector<std::pair<mime::RepairKind, size_t>> repairs;
    void onRepair(mime::RepairKind kind, size_t offset) override {
        repairs.emplace_back(kind, offset);
    }
    bool has(mime::RepairKind kind) const {
        for (const auto& r : repairs) {
            if (r.first == kind) {
                return true;
            }
        }
        return false;
    }
    std::string names() const;
};

// A parsed message over `text`, with the sink installed (when given).
std::unique_ptr<mime::Message> Parse(const std::string& text, RecordingSink* sink = nullptr);

// The structure of an entity as one line per node, e.g.
// "multipart/mixed[2] (text/plain 5) (application/octet-stream 12)".
std::string Structure(const mime::Entity& entity);

}  // namespace mimetest
