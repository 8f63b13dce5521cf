// The warning filter of the TurboJPEG decode: a truncated stream or a bad Huffman code still decodes,
// any other libjpeg warning fails it.

#include "jpeg/JpegdWarningFilter.h"

#include <malloc.h>
#include <setjmp.h>

#include <cstddef>
#include <cstring>

#include "jpeg/JpegdLog.h"
#include "jpeg/VixoJpegdSoftDec.h"

#include <jerror.h>

namespace {

// The error manager that a libjpeg-turbo 2.1 TurboJPEG handle keeps after its two libjpeg objects.
struct TurboErrorMgr {
    jpeg_error_mgr pub;
    jmp_buf setjmpBuffer;
    void (*emitMessage)(j_common_ptr, int);  // the routine the library installed
    boolean warning;
    boolean stopOnWarning;
};

// The leading part of a libjpeg-turbo 2.1 TurboJPEG handle, as far as the filter reads it.
struct TurboInstanceHead {
    jpeg_compress_struct cinfo;
    jpeg_decompress_struct dinfo;
    TurboErrorMgr jerr;
};

constexpr int kDecompressStartState = 200;  // libjpeg's DSTATE_START: created, nothing read yet

// Warnings that leave the decode successful; the library fills what is missing.
constexpr int kToleratedWarnings[] = {JWRN_HIT_MARKER, JWRN_HUFF_BAD_CODE, JWRN_JPEG_EOF};

bool IsToleratedWarning(int code)
{
    for (int tolerated : kToleratedWarnings) {
        if (code == tolerated) {
            return true;
        }
    }
    return false;
}

// The handle's message table must give the tolerated codes the meaning they have in the headers
// built against; another build of the library may number its messages differently.
bool SameMessageNumbers(const jpeg_error_mgr& handleErr)
{
    jpeg_error_mgr ours;
    (void)jpeg_std_error(&ours);
    if (handleErr.jpeg_message_table == nullptr) {
        return false;
    }
    for (int code : kToleratedWarnings) {
        if (code > handleErr.last_jpeg_message || code > ours.last_jpeg_message) {
            return false;
        }
        const char* theirs = handleErr.jpeg_message_table[code];
        const char* mine = ours.jpeg_message_table[code];
        if (theirs == nullptr || mine == nullptr || std::strcmp(theirs, mine) != 0) {
            return false;
        }
    }
    return true;
}

const char* LayoutProblem(tjhandle handle)
{
    if (malloc_usable_size(handle) < sizeof(TurboInstanceHead)) {
        return "handle smaller than its expected layout";
    }
    auto* head = static_cast<TurboInstanceHead*>(handle);
    const jpeg_decompress_struct& dinfo = head->dinfo;
    if (dinfo.is_decompressor != TRUE || dinfo.global_state != kDecompressStartState || dinfo.mem == nullptr) {
        return "no fresh decompressor where expected";
    }
    if (dinfo.err != &head->jerr.pub) {
        return "decompressor's error manager not where expected";
    }
    const TurboErrorMgr& jerr = head->jerr;
    if (jerr.emitMessage == nullptr || jerr.pub.emit_message == nullptr || jerr.emitMessage == jerr.pub.emit_message) {
        return "saved message routine not where expected";
    }
    if (jerr.warning != FALSE || jerr.stopOnWarning != FALSE) {
        return "warning flags not where expected";
    }
    if (!SameMessageNumbers(jerr.pub)) {
        return "message numbers differ from the headers built against";
    }
    return nullptr;
}

}  // namespace

void my_emit_message_mdf(j_common_ptr cinfo, int msgLevel)
{
    auto* err = reinterpret_cast<TurboErrorMgr*>(cinfo->err);
    err->emitMessage(cinfo, msgLevel);
    if (msgLevel >= 0 || IsToleratedWarning(cinfo->err->msg_code)) {
        return;
    }
    err->warning = TRUE;
    if (err->stopOnWarning) {
        longjmp(err->setjmpBuffer, 1);
    }
}

namespace vixo {
namespace jpegd {

int InstallWarningFilter(tjhandle handle)
{
    const char* problem = LayoutProblem(handle);
    if (problem != nullptr) {
        JPEGD_LOGE("TurboJPEG handle layout check failed (%s), can not filter warnings.", problem);
        return -1;
    }
    static_cast<TurboInstanceHead*>(handle)->jerr.pub.emit_message = my_emit_message_mdf;
    return 0;
}

}  // namespace jpegd
}  // namespace vixo
