#pragma once

namespace dbclient {

// The launcher's status of a database.
enum FBDatabaseStatus : int
{
    FBUnknownStatus = -1,
    FBStopped = 0,
    FBStarting = 1,
    FBRunning = 2,
    FBStopping = 3,
};

} // namespace dbclient
