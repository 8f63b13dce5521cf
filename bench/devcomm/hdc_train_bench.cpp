// One message through the channel wrapper over the driver stand-in: cut into a packet train and
// sent (the device side drops the packets), and joined back from a train the device queued. Args:
// segment size, message bytes.
#include "hdc_api.h"
#include "hdc_peer.h"
#include "memory_utils.h"
#include "velmar_hal/hdc_control.h"

#include <benchmark/benchmark.h>

namespace {

struct Link {
    Link()
    {
        velmar_hal::ResetHdc();
        client = Oxa::HdcClientCreate(HDC_SERVICE_TYPE_BBOX);
        Oxa::HdcSessionConnect(0, 0, client, &session);
    }
    ~Link()
    {
        Oxa::HdcSessionClose(session);
        Oxa::HdcClientDestroy(client);
        velmar_hal::ResetHdc();
    }
    void* client = nullptr;
    void* session = nullptr;
};

void BM_WriteTrain(benchmark::State& state)
{
    const auto segment = static_cast<uint32_t>(state.range(0));
    const auto size = static_cast<size_t>(state.range(1));
    Link link;
    velmar_hal::SetSegmentSize(segment);
    // Installed after Link is built, since the reset in its constructor drops hooks. The lambda
    // captures nothing, so it can stay in place until the reset in Link's destructor.
    velmar_hal::SetPeerHook([](HDC_SESSION, const velmar_hal::Bytes&) {});
    hdc_test::Bytes message = hdc_test::Pattern(size);
    for (auto _ : state) {
        if (Oxa::HdcWrite(link.session, message.data(), static_cast<int>(size)) != 0) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void BM_ReadTrain(benchmark::State& state)
{
    const auto segment = static_cast<uint32_t>(state.range(0));
    const auto size = static_cast<size_t>(state.range(1));
    Link link;
    std::vector<hdc_test::Bytes> train = hdc_test::Train(hdc_test::Pattern(size), segment);
    for (auto _ : state) {
        // Queueing the packets is the device's work and stays untimed. The whole train is queued
        // before the read because both ends run on this one thread.
        state.PauseTiming();
        for (const hdc_test::Bytes& packet : train) {
            velmar_hal::PeerSend(link.session, packet);
        }
        state.ResumeTiming();
        void* buf = nullptr;
        int len = 0;
        if (Oxa::HdcRead(link.session, &buf, &len) != 0) {
            state.SkipWithError("read failed");
            break;
        }
        // The joined message belongs to the caller, so it is released in each iteration; this
        // release is inside the timed part.
        Oxa::IdeXfree(buf);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void Sizes(benchmark::internal::Benchmark* b)
{
    // Segment comes first and size second, matching range(0) and range(1). At segment 1024, 1000
    // bytes fit in one packet, while 512000 bytes need at least 500.
    for (int64_t segment : {1024, 524288}) {
        for (int64_t size : {1000, 512000, 4 << 20}) {
            b->Args({segment, size});
        }
    }
}

BENCHMARK(BM_WriteTrain)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadTrain)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
