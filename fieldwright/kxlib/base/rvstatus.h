#pragma once
// Results of reading and writing a map or a record. Both are nested in
// RVModel as RVModel::RVOpenStatus and RVModel::RVSaveStatus; they are kept
// here so that the record base can name them without the model's header.

namespace kxopenstatus {
enum RVOpenStatus : int {
    Success = 0,
    CannotOpen = 1,
    InvalidXml = 2,
    FutureVersion = 3,
    ContentError = 4,
    MergeConflict = 5,
    IgnoreItem = 6,
    MergeExists = 7,
    UnknownContent = 8,
    BadReference = 9,
    EncryptionNotSupported = 10,
    EncryptionMismatch = 11,
};
}

namespace kxsavestatus {
enum RVSaveStatus : int {
    Success = 0,
    CannotOpen = 1,
    DataDropped = 2,
};
}

using RVOpenStatus = kxopenstatus::RVOpenStatus;
using RVSaveStatus = kxsavestatus::RVSaveStatus;
