/*
 * Answers a JPEG decode build from a script or from the stream's own frame header, and records the
 * calls. CreateTlvListForOpKernel checks its arguments, finds the decoded picture, writes the
 * argument text and descriptors on success, and keeps the call when recording is on. The calls and
 * the script live in JpegdState under its own mutex, while the recording flag and the read-only
 * memory belong to the shared State. The JPEG mutex is taken before the shared one, and other code
 * must keep to that order or two threads can deadlock.
 */
#include "qvl_vixo_mpi/jpegd_processor.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "jpeg_frame_header.h"
#include "jpegd_state.h"
#include "mpi_state.h"
#include "mpi_standin/jpegd_control.h"

namespace mpi_standin {
namespace {

constexpr uint32_t kMaxDescriptors = 2;

struct JpegdState {
    std::mutex mutex;
    std::vector<JpegdCall> calls;
    JpegdScript script;
    // Atomic so that Instance() can read it without taking the mutex.
    std::atomic<bool> available{true};
};

JpegdState& GetJpegdState()
{
    static JpegdState* state = new JpegdState();  // never destroyed: calls may arrive during unload
    return *state;
}

void PutAddress(Vixo::Sqe& sqe, size_t word, const void* addr)
{
    const uint64_t value = reinterpret_cast<uint64_t>(addr);
    // The low half goes first: address 0x1122334455667788 is stored as 0x55667788, then
    // 0x11223344.
    sqe.words[word] = static_cast<uint32_t>(value);
    sqe.words[word + 1] = static_cast<uint32_t>(value >> 32);
}

// The argument list: what the decode was given, as text, so tests can read it.
std::string ArgumentText(const zu_img_stream_enhance& stream, const zu_vdec_pic_info& pic)
{
    return "JpegdProcessor;stream=" + std::to_string(stream.stream_size) + ";picture=" + std::to_string(pic.width) +
           "x" + std::to_string(pic.height) + ";format=" + std::to_string(static_cast<uint32_t>(pic.pixel_format));
}

// The picture the decode writes: scripted, or read from the stream's frame header.
bool Decoded(const JpegdScript& script, const zu_img_stream_enhance& stream, JpegFrame& frame)
{
    // A scripted picture bypasses the stream, whose bytes are then not read at all.
    if (script.decoded) {
        frame = {script.width, script.height, script.format};
        return true;
    }
    return ReadJpegFrame(static_cast<const uint8_t*>(stream.host_addr), static_cast<size_t>(stream.stream_size),
                         frame);
}

}  // namespace

std::vector<JpegdCall> JpegdCalls()
{
    JpegdState& s = GetJpegdState();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The copy is made while the lock is held, so the caller can go through it while other threads
    // add calls.
    return s.calls;
}

void ScriptJpegd(const JpegdScript& script)
{
    JpegdState& s = GetJpegdState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.script = script;
}

void SetJpegdProcessorAvailable(bool available)
{
    GetJpegdState().available.store(available, std::memory_order_relaxed);
}

void ResetJpegd()
{
    JpegdState& s = GetJpegdState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.calls.clear();
    s.script = JpegdScript();
    s.available.store(true, std::memory_order_relaxed);
}

}  // namespace mpi_standin

namespace Vixo {
namespace Jpegd {

std::shared_ptr<JpegdProcessor> JpegdProcessor::Instance()
{
    // The static pointer keeps the processor alive, so switching availability off only withholds
    // it from new callers; pointers handed out earlier stay valid.
    static std::shared_ptr<JpegdProcessor> processor = std::make_shared<JpegdProcessor>();
    if (!mpi_standin::GetJpegdState().available.load(std::memory_order_relaxed)) {
        return nullptr;
    }
    return processor;
}

uint32_t JpegdProcessor::CreateTlvListForOpKernel(const zu_img_stream_enhance* stream, zu_vdec_pic_info* pic,
                                                  uint32_t* sqe, void* args, uint32_t argsLimit)
{
    mpi_standin::JpegdState& s = mpi_standin::GetJpegdState();
    std::lock_guard<std::mutex> lock(s.mutex);
    mpi_standin::JpegdCall call{};
    call.sqe = sqe;
    call.args = args;
    call.argsLimit = argsLimit;
    // The inputs are copied before they are judged, so a refused call is still recorded with what
    // it was given.
    if (stream != nullptr) {
        call.stream = *stream;
    }
    if (pic != nullptr) {
        call.picIn = *pic;
    }
    mpi_standin::JpegFrame frame{};
    std::string argsText;
    // The first failing test decides the result: a null argument, then an unreadable stream, then
    // too little room for the text. The later tests dereference stream and pic, so the null test
    // has to stay first. Only a call that passes them all gets the script's result.
    if (stream == nullptr || pic == nullptr || sqe == nullptr || args == nullptr) {
        call.result = mpi_standin::kJpegdBadArgument;
    } else if (!mpi_standin::Decoded(s.script, *stream, frame)) {
        call.result = mpi_standin::kJpegdBadStream;
    } else if ((argsText = mpi_standin::ArgumentText(*stream, *pic)).size() + 1 > argsLimit) {
        call.result = mpi_standin::kJpegdArgsTooSmall;
    } else {
        call.result = s.script.result;
    }
    if (call.result == 0) {
        // The picture is overwritten only now, so the argument text built above still holds the
        // size and format the caller passed in.
        pic->width = frame.width;
        pic->height = frame.height;
        pic->pixel_format = static_cast<zu_pixel_format>(frame.format);
        std::memcpy(args, argsText.c_str(), argsText.size() + 1);
        mpi_standin::State& shared = mpi_standin::GetState();
        // NewReadOnlyMem changes the shared set of live memory, so the shared mutex is needed as
        // well.
        std::lock_guard<std::mutex> memLock(shared.mutex);
        // A script asking for 5 descriptors still gets 2, so sqe never needs room for more than
        // kMaxDescriptors.
        for (uint32_t i = 0; i < std::min(s.script.descriptors, mpi_standin::kMaxDescriptors); ++i) {
            Vixo::Sqe out{};
            out.words[0] = mpi_standin::kDescriptorMagic;
            out.words[1] = i;
            mpi_standin::PutAddress(out, 2, stream->device_addr);
            mpi_standin::PutAddress(out, 4, pic->buffer_addr);
            const auto& rom = s.script.readOnlyMemAt;
            if (std::find(rom.begin(), rom.end(), i) != rom.end()) {
                out.readOnlyMem = mpi_standin::NewReadOnlyMem(shared);
            }
            // sqe points to 32-bit words, so the offset is counted in bytes to step by whole
            // descriptors.
            std::memcpy(reinterpret_cast<uint8_t*>(sqe) + sizeof(Vixo::Sqe) * i, &out, sizeof(out));
            call.sqes.push_back(out);
        }
    }
    // Copied after the branch above, so picOut shows the decoded size on success and the caller's
    // unchanged picture on failure.
    if (pic != nullptr) {
        call.picOut = *pic;
    }
    // Saved first, because call is moved from when it is kept.
    const uint32_t result = call.result;
    if (mpi_standin::GetState().recording.load(std::memory_order_relaxed)) {
        s.calls.push_back(std::move(call));
    }
    return result;
}

}  // namespace Jpegd
}  // namespace Vixo
