// The save package's documented errors. Each leaves the data unchanged.
#pragma once

#include <stdexcept>
#include <string>

namespace Brindlex::StowVault {

class StowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Load without a default of a key that is absent.
class KeyNotFoundError : public StowError {
public:
    using StowError::StowError;
};

// A stored value read as another kind.
class WrongKindError : public StowError {
public:
    using StowError::StowError;
};

// A file index, or default file number, that names no registered file.
class FileIndexOutOfRangeError : public StowError {
public:
    using StowError::StowError;
};

// A save file that could not be written; the previous file is untouched.
class WriteError : public StowError {
public:
    using StowError::StowError;
};

}  // namespace Brindlex::StowVault
