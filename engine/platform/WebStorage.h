#pragma once

namespace eng {

// In the browser the data folder lives in memory and is copied to the browser's own storage
// (IndexedDB) on Flush; elsewhere files are already durable and Flush does nothing.
// The page (index.html) also calls in: to save everything before another tab takes over, and to
// learn the language its own messages are in.
class WebStorage {
  public:
    // Starts copying the data folder out; a flush asked for while one runs follows it.
    static void Flush();
};

}  // namespace eng
