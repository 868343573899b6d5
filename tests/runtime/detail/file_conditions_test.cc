/*
 * Checks which error code critical_error_code gives for a DOS critical error, once for a disk and
 * once for a character device. Each row of the table holds a condition with both expected codes,
 * and the loop asks for both, the second argument choosing the device column. The columns differ
 * just for a drive that is not ready and for unrecognised media.
 */
#include "runtime/detail/file_conditions.h"

#include <gtest/gtest.h>

#include "runtime/errors.h"

namespace pw {
namespace {

using host::CriticalError;

TEST(CriticalErrorCodes, DiskAndCharacterDeviceColumns) {
    struct Row {
        CriticalError condition;
        int disk;
        int device;
    };
    const Row rows[] = {
        {CriticalError::sharing_violation, error::permission_denied, error::permission_denied},
        {CriticalError::lock_violation, error::permission_denied, error::permission_denied},
        {CriticalError::write_protected, error::permission_denied, error::permission_denied},
        {CriticalError::unit_not_recognised, error::device_unavailable, error::device_unavailable},
        {CriticalError::out_of_paper, error::out_of_paper, error::out_of_paper},
        {CriticalError::write_fault, error::device_fault, error::device_fault},
        {CriticalError::drive_not_ready, error::disk_not_ready, error::device_timeout},
        {CriticalError::media_not_recognised, error::disk_media_error, error::device_io_error},
        {CriticalError::data_error, error::device_io_error, error::device_io_error},
        {CriticalError::general_failure, error::device_io_error, error::device_io_error},
    };
    for (const auto& row : rows) {
        // The trace gives the condition's number, since a failed comparison alone would not tell
        // which row it came from.
        SCOPED_TRACE(static_cast<int>(row.condition));
        EXPECT_EQ(critical_error_code(row.condition, false), row.disk);
        EXPECT_EQ(critical_error_code(row.condition, true), row.device);
    }
}

}  // namespace
}  // namespace pw
