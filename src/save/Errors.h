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
// `reason()` is the short cause for the player ("No space left on device").
class WriteError : public StowError {
public:
    explicit WriteError(const std::string& what) : StowError(what), reason_(what) {}
    WriteError(const std::string& what, std::string reason)
        : StowError(what), reason_(std::move(reason)) {}
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// A save file that exists but cannot be opened or read (permissions, an I/O
// error, a folder in its place). Unlike a file that fails to decode, it is
// left exactly where it is.
class ReadError : public StowError {
public:
    explicit ReadError(const std::string& what, std::string reason)
        : StowError(what), reason_(std::move(reason)) {}
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

}  // namespace Brindlex::StowVault
