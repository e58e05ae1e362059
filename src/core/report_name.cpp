#include "core/report_name.hpp"

#include <cstdio>

namespace qv::diagnostics {

std::string report_file_name(const LocalTime& made, unsigned n) {
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d-%02d%02d%02d", made.year, made.month, made.day, made.hour,
                  made.minute, made.second);
    std::string name = "diagnostico-quorvane-" + std::string(stamp);
    if (n > 1) name += "-" + std::to_string(n);
    return name + ".txt";
}

Result<std::string> free_report_file_name(const LocalTime& made, const std::function<bool(const std::string&)>& taken) {
    for (unsigned n = 1; n <= report_name_tries; ++n) {
        std::string name = report_file_name(made, n);
        if (!taken(name)) return name;
    }
    return Error{"não há nome livre para o diagnóstico na pasta de downloads"};
}

}  // namespace qv::diagnostics
