#pragma once

namespace eng {

// In the browser the data folder lives in memory and is copied to the browser's own storage
// (IndexedDB) on Flush; elsewhere files are already durable and Flush does nothing.
class WebStorage {
  public:
    // Starts copying the data folder out; a flush asked for while one runs follows it.
    static void Flush();
};

}  // namespace eng
