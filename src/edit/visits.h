#pragma once

class CollectionWriter;

// Moves bookmark n to the front of the recent-visits list (record 2's d) and stores it; the list in
// memory is then read back from the database, so it is what the file holds.
bool recordVisit(CollectionWriter &writer, int n);
