#pragma once

// The answer to a copy request (768/93, the source position, box and index and the destination,
// echoed in its first 16 bytes): result 0, copied; kNotWritten, a copy into the PC list that the
// list refused (a full disk, a folder that cannot be written), the message staying where it was;
// kGone, no message at that place of the modem's store any more (another program deleted it
// since the window read the list); any other result, refused by the modem.
namespace SmsCopyAnswer {
inline constexpr int kNotWritten = 2;
inline constexpr int kGone = 3;
} // namespace SmsCopyAnswer
