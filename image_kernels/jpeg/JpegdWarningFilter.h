#ifndef IMAGE_KERNELS_JPEG_JPEGD_WARNING_FILTER_H
#define IMAGE_KERNELS_JPEG_JPEGD_WARNING_FILTER_H

#include <turbojpeg.h>

namespace vixo {
namespace jpegd {

// Places my_emit_message_mdf in a new TurboJPEG decompress handle. The hook lives in the handle's
// private error manager, so the handle's layout is checked first; any doubt refuses the handle
// (-1, with an error record) rather than writing into memory of unknown meaning.
int InstallWarningFilter(tjhandle handle);

}  // namespace jpegd
}  // namespace vixo

#endif
