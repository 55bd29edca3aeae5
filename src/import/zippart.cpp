// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/zippart.h"

#include <algorithm>
#include <limits>

namespace marqivo::zippart {

PartCheck checkPart(zip_t *zip, const QByteArray &name, qint64 limit, qint64 fileSize, qint64 *size,
                    qint64 *cap)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(zip, name.constData(), ZIP_FL_NOCASE, &st) != 0) return PartCheck::Missing;
    if (!(st.valid & ZIP_STAT_SIZE) || st.size > zip_uint64_t(std::numeric_limits<qint64>::max()))
        return PartCheck::Damaged;
    *size = qint64(st.size);
    *cap = std::min(limit, std::max(inflateFloor, fileSize * inflateRatio));
    return *size > *cap ? PartCheck::TooLarge : PartCheck::Ok;
}

} // namespace marqivo::zippart
