#include "hdc_given_up.h"

#include <pthread.h>

#include <algorithm>
#include <new>
#include <vector>

#include "oxa_log.h"

namespace Oxa {
namespace {

// Never destroyed: a read may still come from another library's unload.
std::vector<void*>& GivenUp()
{
    static auto* sessions = new std::vector<void*>();
    return *sessions;
}

pthread_mutex_t g_givenUpMutex = PTHREAD_MUTEX_INITIALIZER;

// A child forked while another thread holds the mutex would find it held for good.
void LockForFork()
{
    (void)pthread_mutex_lock(&g_givenUpMutex);
}

void UnlockAfterFork()
{
    (void)pthread_mutex_unlock(&g_givenUpMutex);
}

const int g_forkHandlers = pthread_atfork(LockForFork, UnlockAfterFork, UnlockAfterFork);

class Guard {
public:
    Guard() { (void)pthread_mutex_lock(&g_givenUpMutex); }
    ~Guard() { (void)pthread_mutex_unlock(&g_givenUpMutex); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

// Stores `session`; false when there was no memory for it.
bool NoteGivenUp(void* session)
{
    Guard guard;
    std::vector<void*>& sessions = GivenUp();
    if (std::find(sessions.begin(), sessions.end(), session) != sessions.end()) {
        return true;
    }
    try {
        sessions.push_back(session);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

void HdcGiveUpRest(void* session)
{
    (void)g_forkHandlers;
    // Logged without the mutex: the log's own lock is taken around a fork as well, in an order of
    // its own.
    if (!NoteGivenUp(session)) {
        OXA_LOGE("no memory to note a message given up: its rest may read as a message");
    }
}

bool HdcRestGivenUp(void* session)
{
    Guard guard;
    const std::vector<void*>& sessions = GivenUp();
    return std::find(sessions.begin(), sessions.end(), session) != sessions.end();
}

void HdcForgetGivenUp(void* session)
{
    Guard guard;
    std::vector<void*>& sessions = GivenUp();
    sessions.erase(std::remove(sessions.begin(), sessions.end(), session), sessions.end());
}

}  // namespace Oxa
