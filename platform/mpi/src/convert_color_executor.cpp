/*
 * Records a colour conversion's range flag, optional conversion record and destination as one text
 * setting; the check is answered by ScriptedCheck.
 */
#include "qvl_vixo_mpi/convert_color_executor.h"

#include <cstring>

#include "setting_text.h"

namespace Vixo {
namespace Imc {

const char* ConvertColorExecutor::Name() const
{
    return "ConvertColorExecutor";
}

bool ConvertColorExecutor::CheckUserPara() const
{
    return ScriptedCheck("CheckUserPara");
}

int32_t ConvertColorExecutor::SetUserPara(bool fullRange, zu_imc_pic_info& dst, const zu_csc_conf* csc)
{
    std::string values = std::string("fullRange=") + (fullRange ? "1" : "0") + " csc=";
    // A null record is accepted and shows up in the text as "csc=none".
    if (csc == nullptr) {
        values += "none";
    } else {
        // Matrix, input biases, output biases: fifteen values in record order.
        int32_t v[sizeof(zu_csc_conf) / sizeof(int32_t)];
        // Copying the bytes lets the record be read as plain integers without aliasing it through
        // another pointer type.
        std::memcpy(v, csc, sizeof(v));
        for (size_t i = 0; i < sizeof(v) / sizeof(v[0]); ++i) {
            values += (i == 0 ? "" : ",") + std::to_string(v[i]);
        }
    }
    RecordSetting("SetUserPara", values + " dst=" + mpi_standin::PicText(dst));
    return 0;
}

}  // namespace Imc
}  // namespace Vixo
