/*
 * Measures how many edits separate two names and uses that to pick the closest file name in a
 * folder.
 */
#include "mapc/core/Spelling.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace quarnel::mapc {

// Fills a table where d[i][j] is the distance between the first i letters of a and the first j of
// b, so the last cell is the answer.
std::size_t Spelling::distance(const std::string& a, const std::string& b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            // Two swapped neighbours cost one edit, not two: "ab" to "ba" is 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

std::string Spelling::nearestFileName(const std::filesystem::path& path) {
    const std::string wanted = path.filename().string();
    // A quarter of the length, held between 1 and 2: 3 letters allow 1 edit, 8 or more allow 2.
    const std::size_t allowed = std::min<std::size_t>(2, std::max<std::size_t>(1, wanted.size() / 4));
    std::string best;
    std::size_t bestDistance = allowed + 1;
    std::error_code error;
    // A folder that can't be read sets error instead of throwing, and the result is then empty.
    std::filesystem::directory_iterator it(path.parent_path(), error), end;
    for (; !error && it != end; it.increment(error)) {
        const std::string candidate = it->path().filename().string();
        const std::size_t d = distance(wanted, candidate);
        // Ties go to the alphabetically first name, as directory order is unspecified.
        if (d < bestDistance || (d == bestDistance && !best.empty() && candidate < best)) {
            best = candidate;
            bestDistance = d;
        }
    }
    return bestDistance <= allowed ? best : std::string();
}

} // namespace quarnel::mapc
