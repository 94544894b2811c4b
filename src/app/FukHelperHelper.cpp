/*
 * Steps the builder once per call until step() answers false, then stops calling it.
 */
#include "app/FukHelperHelper.h"

namespace App {

bool FukHelperHelper::init()
{
    if (!m_finished && !step()) {
        m_finished = true;
    }
    return m_finished;
}

} // namespace App
