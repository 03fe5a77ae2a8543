// Names of the repair kinds, for the user's log.
#include "mime/Repair.h"

namespace mime {

const char* RepairKindName(RepairKind kind) {
    switch (kind) {
        case RepairKind::ByteOrderMark:
            return "ByteOrderMark";
        case RepairKind::HeaderStartsWithSpace:
            return "HeaderStartsWithSpace";
        case RepairKind::HeaderJunkLine:
            return "HeaderJunkLine";
        case RepairKind::HeaderBlockUnterminated:
            return "HeaderBlockUnterminated";
        case RepairKind::HeaderBareCr:
            return "HeaderBareCr";
        case RepairKind::HeaderNulByte:
            return "HeaderNulByte";
        case RepairKind::DuplicateContentType:
            return "DuplicateContentType";
        case RepairKind::DuplicateTransferEncoding:
            return "DuplicateTransferEncoding";
        case RepairKind::SeveralBoundaries:
            return "SeveralBoundaries";
        case RepairKind::BoundaryNormalised:
            return "BoundaryNormalised";
        case RepairKind::BoundaryMissing:
            return "BoundaryMissing";
        case RepairKind::BoundaryNotFound:
            return "BoundaryNotFound";
        case RepairKind::BoundaryGuessed:
            return "BoundaryGuessed";
        case RepairKind::CloseDelimiterMissing:
            return "CloseDelimiterMissing";
        case RepairKind::CloseDelimiterEarly:
            return "CloseDelimiterEarly";
        case RepairKind::MultipartDepthLimit:
            return "MultipartDepthLimit";
        case RepairKind::MessageDepthLimit:
            return "MessageDepthLimit";
        case RepairKind::ParameterMalformed:
            return "ParameterMalformed";
        case RepairKind::ParameterDuplicate:
            return "ParameterDuplicate";
        case RepairKind::Rfc2231Malformed:
            return "Rfc2231Malformed";
        case RepairKind::QuoteUnbalanced:
            return "QuoteUnbalanced";
        case RepairKind::AngleUnbalanced:
            return "AngleUnbalanced";
        case RepairKind::DateUnparseable:
            return "DateUnparseable";
        case RepairKind::Base64Junk:
            return "Base64Junk";
        case RepairKind::EncodedWordMalformed:
            return "EncodedWordMalformed";
        case RepairKind::NodeBudget:
            return "NodeBudget";
        case RepairKind::DelimiterContinued:
            return "DelimiterContinued";
        case RepairKind::EnvelopeLine:
            return "EnvelopeLine";
        case RepairKind::PartLimit:
            return "PartLimit";
    }
    return "Unknown";
}

}  // namespace mime
