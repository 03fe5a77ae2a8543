// What the nodes of a parsed tree cost its memory budget (internal to the
// library; the budget itself is the top message's, Message.h).
//
// Each cost is what a node of that kind really takes: its objects, the
// allocator's header and rounding for each, and its share of the container
// that holds it (room for the container's growth included), so that the
// budget a mail is given is the memory its tree may really take.
#pragma once

#include <algorithm>
#include <cstddef>

#include "mime/Address.h"
#include "mime/Body.h"
#include "mime/BodyPart.h"
#include "mime/EncodedWord.h"
#include "mime/Field.h"
#include "mime/Headers.h"
#include "mime/MediaType.h"
#include "mime/Parameter.h"

namespace mime::parse {

// One allocation's header and rounding, on average.
inline constexpr size_t kAllocationCost = 16;
// A slot of a container of pointers, with room for its growth.
inline constexpr size_t kSlotCost = 2 * sizeof(void*);

// A body part: the part, its header block and its body.
inline constexpr size_t kEntityCost =
    sizeof(BodyPart) + sizeof(Headers) + sizeof(Body) + 3 * kAllocationCost + kSlotCost;
// A header field with its field body (the largest common one: a media type).
inline constexpr size_t kFieldCost =
    sizeof(Field) + sizeof(MediaType) + 2 * kAllocationCost + kSlotCost;
// A parameter or an address.
inline constexpr size_t kItemCost =
    std::max(sizeof(Parameter), sizeof(Mailbox)) + kAllocationCost + kSlotCost;
// A word of a text (kept by value in a vector that grows by half).
inline constexpr size_t kWordCost = sizeof(EncodedWord) + sizeof(EncodedWord) / 2;

}  // namespace mime::parse
