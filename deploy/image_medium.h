// A medium that is a disk image or a block device, read and written through mtools (mdir,
// mtype, mattrib, mcopy, mmove, mdel), which needs no superuser and no FAT driver in the
// kernel. The image is opened once and held for the whole run; every mtools command reaches it
// through that descriptor. pwboot runs on a private directory of pwdeploy's that holds a copy
// of the boot file.
//
// Every file goes into the image under a temporary 8.3 name (mcopy), is read back (mtype), and
// takes its name with mmove, which rewrites the one directory entry: so the name shows the old
// file or the new one. After each mtools command the image is put on the medium (fsync), and
// what a name holds at the end is read back and compared.
#pragma once

#include <memory>
#include <string>

#include "deploy/medium.h"

namespace deploy {

struct ImageChoice {
    std::string path;
    std::string boot_directory;  // a DOS path, empty for the root
    int partition = 0;           // 1 to 4; 0 for the first FAT one
    bool writable = true;        // false: --check, which only reads
};

std::unique_ptr<Medium> open_image_medium(const ImageChoice& choice);

}  // namespace deploy
