/* The calls by which a run of stempix changes the folder, in order, when
 * nothing fails and nobody else acts: one line for each call that
 * succeeds, for each way. The model (rename.pml) holds its runs to these
 * lines, and the program's trace test (src/fault_test.cc,
 * EachWayChangesTheFolderInTheModelsSteps) holds strace's
 * record of real runs to them: a change of the program's order that the
 * model does not make fails one of the two.
 *
 * STEP(way, call, first name, second name). Names: OLD the file's name,
 * NEW its dated name, ASIDE the private name that the old name is moved
 * to, NONE for a call of one name. Calls: RENAME2 (renameat2 with
 * RENAME_NOREPLACE), LINK (linkat), RENAME (renameat), UNLINK (unlinkat),
 * CREATE (openat with O_CREAT | O_EXCL). */
STEP(LOCAL, RENAME2, OLD, NEW)
STEP(LINK, LINK, OLD, NEW)
STEP(LINK, RENAME, OLD, ASIDE)
STEP(LINK, UNLINK, ASIDE, NONE)
STEP(PLACEHOLDER, CREATE, NEW, NONE)
STEP(PLACEHOLDER, RENAME, OLD, NEW)
STEP(DIRECTORY, RENAME, OLD, NEW)
