// Fixture: the system's code speaks the platform's vocabulary; SQLite is the platform's business.
#include <sqlite3.h>
