#ifndef DEVCOMM_HDC_GIVEN_UP_H
#define DEVCOMM_HDC_GIVEN_UP_H

// Sessions whose current message a read gave up before its last packet: the next reads pass over
// the rest of that message, so that its tail never reads as a message of its own. A session is
// forgotten once that last packet has come, and when it is closed.

namespace Oxa {

void HdcGiveUpRest(void* session);
bool HdcRestGivenUp(void* session);
void HdcForgetGivenUp(void* session);

}  // namespace Oxa

#endif
