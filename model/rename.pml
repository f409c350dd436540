/* The rename without replacing (doc/shares.md), as a Promela model for
 * Spin, which tries every interleaving of stempix's steps with another
 * client's operations, a second run, faults and kills.
 *
 * One search at a time, its settings chosen when the verifier starts, from
 * the environment's STEMPIX_SEARCH (model/check runs them all): words
 * NAME=VALUE, each setting that is not given as below,
 *   WAY    W_LOCAL, W_LINK (the default), W_PLACEHOLDER or W_DIRECTORY
 *   KIND   K_LOCAL, K_NFS (the default), K_SMB (with the server's inode
 *          numbers), K_NOINO (SMB noserverino) or K_STACKED (FUSE over a
 *          share)
 *   FAULTS how many server calls may fail before the server acts or be done
 *          with an error to the client, and questions fail, in one search
 *          (2)
 *   OPS    how many operations the other client does (1)
 *   KILLS  1: the run may be killed between any two steps; a next run of
 *          the same command, or with /time or on another day, follows (0)
 *   SECOND 1: a second run of stempix at the same time (0)
 * and for a known-bad variant the names of its changes (below; see
 * model/check). One verifier checks every search: a setting is a hidden
 * variable, constant through a search, and each choice that depends on one
 * is folded into a guard that the steps take anyway: a search of the
 * design has the steps that it would have were the settings fixed, and a
 * variant differs at most by a guard where its change is. (Spin keeps the
 * values of variables that are no longer read in a model with embedded C,
 * so some searches store more states than they would without it.)
 *
 * The server's folder: names that lead to files ("inodes"), each file a
 * version of content. The other client does, at any moment, up to OPS of:
 * an exclusive create of a new version, a rename of any of its names over
 * any other (a save is a create of TMP and a rename over the name), a
 * removal, a hard link. It never uses stempix's private names. */

#define W_LOCAL 1
#define W_LINK 2
#define W_PLACEHOLDER 3
#define W_DIRECTORY 4

#define K_LOCAL 0
#define K_NFS 1
#define K_SMB 2
#define K_NOINO 3
#define K_STACKED 4

/* The known-bad variants' changes, each a bit of VARIANT: designs that
 * must fail (BAD_), the program's earlier steps (TODAY_), and
 * the placeholder way's documented window shown as a failure. */
#define BAD_LINK_THEN_UNLINK 1       /* the old name goes right after the
                                        link, with no move aside */
#define BAD_TRUST_SMB_FLAG 2         /* RENAME_NOREPLACE trusted on SMB */
#define BAD_OPEN_PLACEHOLDER 4       /* the placeholder kept open on NFS */
#define BAD_UNCONFIRMED_REMOVAL 8    /* the hidden name removed unchecked */
#define BAD_ERROR_MEANS_UNDONE 16    /* a soft mount's error taken for "not
                                        done" */
#define SHOW_WINDOW 32               /* the placeholder way's window */
#define TODAY_UNLINK_UNASKED 64      /* a failed question after a failed
                                        removal taken for "removed" */
#define TODAY_OURS_UNASKED 128       /* a failed question in the check of
                                        the aside name taken for "not ours" */
#define TODAY_SAMEFILE_UNASKED 256   /* a failed question about the taken
                                        new name taken for "not the file" */
#define TODAY_STUCK_UNASKED 512      /* a failed question after a failed
                                        move aside taken for "not moved" */
#define TODAY_ENOENT_TRUSTED 1024    /* a move aside's ENOENT trusted */
#define TODAY_LATE_LINK_BY_OLD 2048  /* a failed link judged by what bears
                                        the old name */
#define TODAY_PUTBACK_UNASKED 4096   /* a failed put-back not asked about */
#define TODAY_EARLIER_UNASKED 8192   /* a failed search for an earlier
                                        dated name taken for "none" */
#define TODAY_CREATE_UNASKED 16384   /* a failed create of the placeholder
                                        not asked about */
#define TODAY_RENAME_UNASKED 32768   /* a failed rename onto the placeholder
                                        taken for "not done" */
#define TODAY_TWICE_BY_COUNT 65536   /* the file's other name told by its
                                        link count */

hidden byte WAY, KIND, FAULTS, OPS, KILLS, SECOND;
hidden int VARIANT;
/* In a run's steps: the variant has the change. */
#define WITH(change) ((variant & (change)) != 0)

/* The settings from STEMPIX_SEARCH; a word that means nothing ends the
 * verifier. */
c_decl {
struct search_name {
  const char *name;
  int value;
};
static const struct search_name search_settings[] = {
  {"WAY", 0}, {"KIND", 1}, {"FAULTS", 2}, {"OPS", 3}, {"KILLS", 4},
  {"SECOND", 5}, {NULL, 0}};
static const struct search_name search_values[] = {
  {"W_LOCAL", W_LOCAL}, {"W_LINK", W_LINK}, {"W_PLACEHOLDER", W_PLACEHOLDER},
  {"W_DIRECTORY", W_DIRECTORY}, {"K_LOCAL", K_LOCAL}, {"K_NFS", K_NFS},
  {"K_SMB", K_SMB}, {"K_NOINO", K_NOINO}, {"K_STACKED", K_STACKED},
  {NULL, 0}};
static const struct search_name search_changes[] = {
  {"BAD_LINK_THEN_UNLINK", BAD_LINK_THEN_UNLINK},
  {"BAD_TRUST_SMB_FLAG", BAD_TRUST_SMB_FLAG},
  {"BAD_OPEN_PLACEHOLDER", BAD_OPEN_PLACEHOLDER},
  {"BAD_UNCONFIRMED_REMOVAL", BAD_UNCONFIRMED_REMOVAL},
  {"BAD_ERROR_MEANS_UNDONE", BAD_ERROR_MEANS_UNDONE},
  {"SHOW_WINDOW", SHOW_WINDOW},
  {"TODAY_UNLINK_UNASKED", TODAY_UNLINK_UNASKED},
  {"TODAY_OURS_UNASKED", TODAY_OURS_UNASKED},
  {"TODAY_SAMEFILE_UNASKED", TODAY_SAMEFILE_UNASKED},
  {"TODAY_STUCK_UNASKED", TODAY_STUCK_UNASKED},
  {"TODAY_ENOENT_TRUSTED", TODAY_ENOENT_TRUSTED},
  {"TODAY_LATE_LINK_BY_OLD", TODAY_LATE_LINK_BY_OLD},
  {"TODAY_PUTBACK_UNASKED", TODAY_PUTBACK_UNASKED},
  {"TODAY_EARLIER_UNASKED", TODAY_EARLIER_UNASKED},
  {"TODAY_CREATE_UNASKED", TODAY_CREATE_UNASKED},
  {"TODAY_RENAME_UNASKED", TODAY_RENAME_UNASKED},
  {"TODAY_TWICE_BY_COUNT", TODAY_TWICE_BY_COUNT},
  {NULL, 0}};

/* The value of the |length| characters at |word| in |names|, or a number
 * where |names| is search_values; anything else ends the verifier. */
static int search_lookup(const struct search_name *names, const char *word,
                         size_t length) {
  char *end;
  long number = strtol(word, &end, 10);
  if (names == search_values && length > 0 && end == word + length &&
      number >= 0 && number <= 255)
    return (int)number;
  for (; names->name != NULL; names++)
    if (strlen(names->name) == length && strncmp(names->name, word, length) == 0)
      return names->value;
  fprintf(stderr, "model: STEMPIX_SEARCH: what is %.*s?\n", (int)length, word);
  exit(2);
}

/* |settings|: WAY, KIND, FAULTS, OPS, KILLS and SECOND; |variant| the
 * changes of a known-bad variant. */
static void read_search(int settings[6], int *variant) {
  const char *word = getenv("STEMPIX_SEARCH");
  const char *equals;
  size_t length;
  settings[0] = W_LINK;
  settings[1] = K_NFS;
  settings[2] = 2;
  settings[3] = 1;
  settings[4] = 0;
  settings[5] = 0;
  *variant = 0;
  for (; word != NULL && *word != '\0'; word += length) {
    length = strcspn(word, " \t\n");
    equals = memchr(word, '=', length);
    if (length == 0)
      length = 1;
    else if (equals == NULL)
      *variant |= search_lookup(search_changes, word, length);
    else
      settings[search_lookup(search_settings, word, equals - word)] =
          search_lookup(search_values, equals + 1, word + length - equals - 1);
  }
}
}

/* Names. OLD the file's name, NEW its dated name, NEW2 the dated name of a
 * run with /time or on another day, TMP the other client's temporary
 * name; 4 to 7 the private names (.stempix-...), two for each run. */
#define OLD 0
#define NEW 1
#define NEW2 2
#define TMP 3
#define NN 8
#define VISIBLE(n) ((n) < 4)
#define ASIDE1(r) (4 + 2 * (r))
#define ASIDE2(r) (5 + 2 * (r))
#define BIT(n) (1 << (n))

/* Files: 0 none, F the user's, the rest made during the search. */
#define F 1
#define NI 8

/* Errors as the client sees them. */
#define OK 0
#define EIO 1
#define ENOENT 2
#define EEXIST 3
#define ENOTDIR 4

/* How taking a name away went (Removal in no_replace-posix.h). */
#define RM_REMOVED 1
#define RM_GONE 2
#define RM_MOVEDAWAY 3
#define RM_PUTBACK 4
#define RM_PUTBACKTWICE 5
#define RM_ASIDE 6
#define RM_STUCK 7
#define RM_KEPT 8
#define RM_UNKNOWN 9

/* Which check TakeAway makes of what it moved aside. */
#define OURS_BEARING 1     /* the file, still bearing the other name */
#define OURS_TWICE 2       /* the file, with two names or more */
#define OURS_PLACEHOLDER 3 /* this run's placeholder */

#define YES 1
#define NO 2
#define UNSURE 3

#define UNK 255

byte dir[NN];      /* the server's folder: the file each name leads to */
byte maker[NN];    /* who gave the name its file: 0 the user, 1 the other
                      client, 2 + r stempix's run r */
byte nexti = 2;    /* the next new file */
bool blank[NI];    /* an empty file without permissions: a placeholder or
                      the probe of AskMoved */
byte mine[NI];     /* 1 + the run that made that empty file */
bool isdir[NI];
bool holds[NI];     /* a directory that holds something */
bool fhid;         /* the other client took the user's file's last visible
                      name, and left it only hidden ones */

/* The stempix machine's NFS client: the file it takes a name for (UNK:
 * none known, 0: known not to exist), and whether the name is one that the
 * client moved an entry to itself, which it answers from memory until an
 * exclusive create makes it look the name up (doc/shares.md). */
byte cb[NN];
bool sticky[NN];

byte faults;
bool rfail[2];      /* the last Refresh failed: the next answer is not
                      trusted (AskFresh) */
byte ops;
byte kills;

byte ended[2];     /* 1 the run ended with a message, 2 it was killed */
bool renamed[2];   /* the message says renamed */
bool unsure[2];    /* the message says it cannot tell what happened */
byte told[2];      /* the names that the message names */
byte to_[2];
byte file_[2];     /* the file that the run found under OLD */
byte lastmk[2];    /* who gave the name that the run's last rename moved */
bool blind[2];     /* the run's first question failed: it could name
                      nothing */
bool phtaken;      /* the other client removed, replaced or moved a run's
                      placeholder */
bool odone;        /* the other client is done */

/* The folder-changing calls of run 0, to hold against model/steps.h. */
#define C_RENAME2 1
#define C_LINK 2
#define C_RENAME 3
#define C_UNLINK 4
#define C_CREATE 5
#define R_NONE 0
#define R_OLD 1
#define R_NEW 2
#define R_ASIDE 3
#define R_OTHER 4
short calls[6];
byte ncalls;

hidden byte k_, c_, o_, s_, i_, u_, v_;

/* The steps, as a counterexample's replay (spin -t) prints them. */
inline pname(n) {
  if
  :: n == OLD -> printf("f.txt")
  :: n == NEW -> printf("f-DATE.txt")
  :: n == NEW2 -> printf("f-DATE-TIME.txt")
  :: n == TMP -> printf("f.tmp")
  :: n == 4 -> printf(".stempix-a1")
  :: n == 5 -> printf(".stempix-a2")
  :: n == 6 -> printf(".stempix-b1")
  :: n == 7 -> printf(".stempix-b2")
  :: else -> printf("?")
  fi
}
inline perr(err) {
  if
  :: err == OK -> printf("ok")
  :: err == EIO -> printf("EIO")
  :: err == ENOENT -> printf("ENOENT")
  :: err == EEXIST -> printf("EEXIST")
  :: else -> printf("ENOTDIR")
  fi
}
inline pdone() {
  if
  :: o_ == 1 -> printf(" (failed before the server acted)")
  :: o_ >= 2 -> printf(" (done by the server, error to the client)")
  :: else
  fi
}
inline pcall(c) {
  if
  :: c == C_LINK -> printf("link")
  :: c == C_RENAME -> printf("rename")
  :: c == C_UNLINK -> printf("unlink")
  :: c == C_CREATE -> printf("create")
  :: else -> printf("renameat2")
  fi
}
inline say2(r, call, a, b, err) {
  printf("run %d: ", r); pcall(call); printf("("); pname(a); printf(", "); pname(b); printf(") -> ");
  perr(err); pdone(); printf("\n")
}
inline say1(r, call, a, err) {
  printf("run %d: ", r); pcall(call); printf("("); pname(a); printf(") -> "); perr(err); pdone();
  printf("\n")
}

/* c_ = the number of names that lead to file |i|. */
inline links(i) {
  c_ = 0;
  k_ = 0;
  do
  :: k_ < NN -> if :: i != 0 && dir[k_] == i -> c_++ :: else fi; k_++
  :: else -> break
  od
}

/* c_ = the number of visible names of the user's file. */
inline visible_f() {
  c_ = 0;
  k_ = 0;
  do
  :: k_ < 4 -> if :: dir[k_] == F -> c_++ :: else fi; k_++
  :: else -> break
  od
}

/* After each of stempix's steps: the file has a visible name again. */
inline seen_f() {
  visible_f();
  if :: c_ > 0 -> fhid = 0 :: else fi
}

inline role(r, n, out) {
  if
  :: n == OLD -> out = R_OLD
  :: n == to_[r] -> out = R_NEW
  :: n == ASIDE1(r) -> out = R_ASIDE
  :: else -> out = R_OTHER
  fi
}

inline note_call(r, call, a, b) {
  if
  :: r == 0 && ncalls < 6 ->
     role(r, a, u_); role(r, b, v_);
     if :: b == UNK -> v_ = R_NONE :: else fi;
     calls[ncalls] = call * 64 + u_ * 8 + v_; ncalls++;
     u_ = 0; v_ = 0
  :: else
  fi
}

/* How a call to the server goes: as the server says (0), or, while the
 * fault budget lasts, it fails before the server acts (1), or the server
 * does it and the client sees an error (2: EIO, as a soft mount that gave
 * up waiting; 3: what a resent request gets, ENOENT for a rename or
 * removal, EEXIST for a link or create). */
inline outcome() {
  if
  :: o_ = 0
  :: faults > 0 -> faults--; o_ = 1
  :: faults > 0 -> faults--; o_ = 2
  :: faults > 0 -> faults--; o_ = 3
  fi
}

/* s_ = the file the client takes |n| for, without a question to the server.
 * NFS: from what it knows, which for a name it moved something to itself
 * is what it moved there, and otherwise may be what it last learnt or the
 * server's truth; a file that has no name any more is stale, and the client
 * looks the name up again. A stacked file system answers from the share
 * client's cache the same way. SMB asks the server. */
inline resolve(n) {
  s_ = dir[n];
  if
  :: (kind == K_NFS || kind == K_STACKED) && cb[n] != UNK && cb[n] != dir[n] ->
     links(cb[n]);
     if
     :: cb[n] == 0 || c_ > 0 ->
        if
        :: sticky[n] && kind == K_NFS -> s_ = cb[n]
        :: else -> if :: s_ = cb[n] :: skip fi
        fi
     :: else
     fi
  :: else
  fi;
  c_ = 0; k_ = 0
}

/* Makes an NFS client look each name up again (Refresh); the question may
 * fail, and then nothing changes. */
inline refresh() {
  if
  :: kind == K_NFS ->
     atomic {
       if
       :: faults > 0 -> faults--; rfail[r] = 1; printf("run %d: refresh fails\n", r)
       :: k_ = 0;
          do
          :: k_ < NN -> if :: !sticky[k_] -> cb[k_] = UNK :: else fi; k_++
          :: else -> break
          od;
          k_ = 0
       fi
     }
  :: else
  fi
}

/* A question to the server about |n| (Ask): |res| the file, |lk| its link
 * count, |err| why there is none; the question may fail. */
inline ask(n, res, lk, err) {
  atomic {
    if
    :: rfail[r] -> rfail[r] = 0; res = 0; lk = 0; err = EIO;
       printf("run %d: ask(", r); pname(n); printf(") not trusted\n")
    :: !rfail[r] && faults > 0 -> faults--; res = 0; lk = 0; err = EIO;
       printf("run %d: ask(", r); pname(n); printf(") fails\n")
    :: !rfail[r] -> resolve(n); res = s_; s_ = 0;
       if :: res == 0 -> err = ENOENT :: else -> err = OK fi;
       printf("run %d: ask(", r); pname(n); printf(") -> file %d\n", res);
       if :: !sticky[n] -> cb[n] = res :: else fi;
       links(res); lk = c_; c_ = 0
    fi
  }
}

/* Stempix's step takes a name from file |i|: never the last of a file
 * that is not the run's own empty one, unless the other client left it
 * only hidden names. */
inline taking(r, i) {
  links(i);
  assert(c_ != 1 || mine[i] == r + 1 || (i == F && fhid));
  c_ = 0
}

/* linkat(a, b): the server refuses a name that exists. */
inline s_link(r, a, b, err) {
  atomic {
    outcome();
    resolve(a);
    if
    :: o_ == 1 -> err = EIO
    :: else ->
       links(s_);
       if
       :: s_ == 0 || c_ == 0 -> err = ENOENT
       :: !(s_ == 0 || c_ == 0) && dir[b] != 0 -> err = EEXIST
       :: else -> dir[b] = s_; maker[b] = 2 + r; err = OK
       fi;
       c_ = 0;
       if
       :: err == OK && o_ == 0 -> note_call(r, C_LINK, a, b)
       :: err == OK && o_ == 2 -> err = EIO
       :: err == OK && o_ == 3 -> err = EEXIST
       :: else
       fi
    fi;
    say2(r, C_LINK, a, b, err);
    if
    :: err == OK -> cb[b] = s_
    :: else -> cb[b] = UNK
    fi;
    sticky[b] = 0; s_ = 0; o_ = 0;
    seen_f()
  }
}

/* renameat(a, b): the server moves whatever bears |a|, replacing |b|. */
inline s_rename(r, a, b, err) {
  atomic {
    outcome();
    resolve(a);
    if
    :: o_ == 1 -> err = EIO
    :: else ->
       if
       :: dir[a] == 0 -> err = ENOENT
       :: isdir[dir[a]] && dir[b] != 0 && !isdir[dir[b]] -> err = ENOTDIR
       :: isdir[dir[a]] && dir[b] != 0 && holds[dir[b]] -> err = EEXIST
       :: else ->
          if
          :: dir[b] != 0 && dir[b] != dir[a] ->
             /* Replaced: only this run's placeholder, on the placeholder
              * way, and in the documented window what another client
              * renamed over it; or an empty directory. */
             if
             :: isdir[dir[b]] -> skip
             :: way == W_PLACEHOLDER && blank[dir[b]] && mine[dir[b]] == r + 1 ->
                skip
             :: else ->
                printf("run %d: rename(", r); pname(a); printf(", "); pname(b);
                printf(") replaces file %d\n", dir[b]);
                assert(way == W_PLACEHOLDER && b == to_[r] && maker[b] == 1 &&
                       phtaken);
                if :: WITH(SHOW_WINDOW) -> assert(false) :: else fi
             fi
          :: else
          fi;
          lastmk[r] = maker[a];
          dir[b] = dir[a]; maker[b] = 2 + r;
          dir[a] = 0; maker[a] = 0; err = OK
       fi;
       if
       :: err == OK && o_ == 0 -> note_call(r, C_RENAME, a, b)
       :: err == OK && o_ == 2 -> err = EIO
       :: err == OK && o_ == 3 -> err = ENOENT
       :: else
       fi
    fi;
    say2(r, C_RENAME, a, b, err);
    if
    :: err == OK && (kind == K_NFS || kind == K_STACKED) ->
       cb[b] = s_; sticky[b] = (kind == K_NFS); cb[a] = 0; sticky[a] = 0
    :: else -> cb[a] = UNK; cb[b] = UNK; sticky[a] = 0; sticky[b] = 0
    fi;
    s_ = 0; o_ = 0;
    seen_f()
  }
}

/* unlinkat(a). */
inline s_unlink(r, a, err) {
  atomic {
    outcome();
    if
    :: o_ == 1 -> err = EIO
    :: o_ != 1 && dir[a] == 0 -> err = ENOENT
    :: else ->
       taking(r, dir[a]);
       dir[a] = 0; maker[a] = 0; err = OK;
       if
       :: o_ == 0 -> note_call(r, C_UNLINK, a, UNK)
       :: o_ == 2 -> err = EIO
       :: o_ == 3 -> err = ENOENT
       :: else
       fi
    fi;
    say1(r, C_UNLINK, a, err);
    if
    :: err == OK -> cb[a] = 0
    :: else -> cb[a] = UNK
    fi;
    sticky[a] = 0; o_ = 0;
    seen_f()
  }
}

/* openat(b, O_CREAT | O_EXCL), closed at once: an empty file without
 * permissions, |made| as fstat tells it (0 where that fails). An EEXIST
 * makes the client look the name up. */
inline s_create(r, b, err, made) {
  atomic {
    outcome();
    made = 0;
    if
    :: o_ == 1 -> err = EIO
    :: o_ != 1 && dir[b] != 0 -> err = EEXIST
    :: else ->
       made = nexti; nexti++;
       blank[made] = 1; mine[made] = r + 1;
       dir[b] = made; maker[b] = 2 + r; err = OK;
       if
       :: o_ == 0 -> note_call(r, C_CREATE, b, UNK)
       :: o_ == 2 -> err = EIO; made = 0
       :: o_ == 3 -> err = EEXIST; made = 0
       :: else
       fi
    fi;
    say1(r, C_CREATE, b, err);
    if
    :: err == OK -> cb[b] = made
    :: err == EEXIST -> cb[b] = dir[b]
    :: else -> cb[b] = UNK
    fi;
    sticky[b] = 0; o_ = 0
  }
}

/* A kill between two steps: the run ends where it is, and a next run
 * follows. */
#define KILLPOINT \
  if \
  :: kills > 0 -> kills--; printf("run %d: killed\n", r); goto killed \
  :: true \
  fi

/* The run's message: renamed or not, and the names it names. */
#define END(ren, names) \
  atomic { renamed[r] = ren; told[r] = (names); \
    printf("run %d: ends: renamed %d, unsure %d, names %d\n", r, ren, unsure[r], told[r]); goto done }

/* What the name |n| of this run's folder leads to when the server is asked
 * after an exclusive create (AskMoved): on NFS the create makes the client
 * look it up; the empty file it makes where nothing is goes again at once.
 * |left| is set when that file may stay. */
inline ask_moved(r, n, res, lk, err, left) {
  left = 0;
  if
  :: kind == K_NFS ->
     s_create(r, n, e, p);
     if
     :: e == OK ->
        s_unlink(r, n, e);
        if :: e != OK -> left = 1 :: else fi;
        res = 0; lk = 0; err = ENOENT
     :: e == EEXIST -> ask(n, res, lk, err)
     :: else -> res = 0; lk = 0; err = e; left = 1
     fi
  :: else -> ask(n, res, lk, err)
  fi;
  e = 0; p = 0
}

/* The check of what TakeAway moved aside: YES, NO or UNSURE in |verdict|. */
inline ours(check, other, now, nowlk, verdict) {
  if
  :: WITH(BAD_UNCONFIRMED_REMOVAL) -> verdict = YES
  :: !WITH(BAD_UNCONFIRMED_REMOVAL) && check == OURS_BEARING ->
     if
     :: now != linked -> verdict = NO
     :: else ->
        refresh();
        ask(other, q, ql, qe);
        if
        :: q == linked -> verdict = YES
        :: q == 0 && qe != ENOENT ->
           verdict = (WITH(TODAY_OURS_UNASKED) -> NO : UNSURE)
        :: else -> verdict = NO
        fi
     fi
  :: !WITH(BAD_UNCONFIRMED_REMOVAL) && check == OURS_TWICE ->
     /* The file, still under a name that is not a private one: a read of
      * the folder (BearsAnotherName), which may fail. */
     if
     :: now != linked -> verdict = NO
     :: else ->
        atomic {
          if
          :: faults > 0 -> faults--; verdict = UNSURE;
             printf("run %d: the read of the folder fails\n", r)
          :: true ->
             verdict = NO;
             if
             :: WITH(TODAY_TWICE_BY_COUNT) ->
                if :: nowlk >= 2 -> verdict = YES :: else fi
             :: else ->
                k_ = 0;
                do
                :: k_ < 4 -> if :: k_ != other && dir[k_] == now -> verdict = YES :: else fi; k_++
                :: else -> break
                od;
                k_ = 0
             fi
          fi
        }
     fi
  :: !WITH(BAD_UNCONFIRMED_REMOVAL) && check == OURS_PLACEHOLDER ->
     if
     :: now == reserved && nowlk == 1 && blank[now] -> verdict = YES
     :: else -> verdict = NO
     fi
  fi;
  q = 0; ql = 0; qe = 0
}

/* TakeAway(name, moved): |how|, |why|, |what| (and |whatlk|). */
inline take_away(r, name, moved, check, other) {
  what = 0; whatlk = 0; why = OK; probe = 0;
  do
  :: true ->
  KILLPOINT;
  s_rename(r, name, moved, e);
  if
  :: e != OK && WITH(BAD_ERROR_MEANS_UNDONE) ->
     why = e; how = RM_STUCK; ask(name, what, whatlk, qe); break
  :: e == ENOENT && WITH(TODAY_ENOENT_TRUSTED) -> how = RM_GONE; break
  :: e != OK && !WITH(BAD_ERROR_MEANS_UNDONE) &&
     !(e == ENOENT && WITH(TODAY_ENOENT_TRUSTED)) ->
     why = e;
     refresh();
     ask(moved, q, ql, qe);
     if
     :: q != 0 -> skip /* done after all */
     :: q == 0 && qe != ENOENT && !WITH(TODAY_STUCK_UNASKED) ->
        how = RM_UNKNOWN; why = qe; break
     :: else ->
        if
        :: e == ENOENT -> how = RM_GONE; break
        :: else -> how = RM_STUCK; ask(name, what, whatlk, qe); break
        fi
     fi
  :: else
  fi;
  ask_moved(r, moved, there, therelk, st, probe);
  if
  :: there == 0 && st == ENOENT -> how = RM_MOVEDAWAY; why = OK; break
  :: there == 0 && st != ENOENT -> how = RM_ASIDE; why = st; break
  :: else
  fi;
  ours(check, other, there, therelk, verdict);
  what = there; whatlk = therelk;
  if
  :: verdict == YES ->
     KILLPOINT;
     s_unlink(r, moved, e);
     if
     :: e != OK ->
        why = e;
        refresh();
        ask(moved, q, ql, qe);
        if
        :: q != 0 || (qe != ENOENT && !WITH(TODAY_UNLINK_UNASKED)) -> how = RM_KEPT; break
        :: else
        fi
     :: else
     fi;
     how = RM_REMOVED; why = OK; break
  :: else
  fi;
  /* Not ours, or not known: back under the name by a link. */
  KILLPOINT;
  s_link(r, moved, name, e);
  atomic { if :: dir[name] == there -> maker[name] = lastmk[r] :: else fi }
  if
  :: e != OK && WITH(TODAY_PUTBACK_UNASKED) -> why = e; how = RM_ASIDE; break
  :: e != OK && !WITH(TODAY_PUTBACK_UNASKED) ->
     why = e;
     refresh();
     ask(name, q, ql, qe);
     if
     :: q == there -> skip /* linked after all */
     :: q == 0 && qe != ENOENT -> how = RM_UNKNOWN; why = qe; break
     :: else -> how = RM_ASIDE; break
     fi
  :: else
  fi;
  KILLPOINT;
  s_unlink(r, moved, e);
  if
  :: e != OK ->
     why = e;
     refresh();
     ask(moved, q, ql, qe);
     if :: q != 0 || qe != ENOENT -> how = RM_PUTBACKTWICE; break :: else fi
  :: else
  fi;
  if
  :: verdict == NO -> how = RM_PUTBACK; why = OK
  :: else -> how = RM_STUCK; why = EIO
  fi;
  break
  od;
  q = 0; ql = 0; qe = 0; there = 0; therelk = 0; st = 0; verdict = 0; e = 0
}

/* One run of stempix on OLD, to the dated name |to|. It gets the settings
 * that its steps read (WAY, KIND and VARIANT) as its own variables: Spin's
 * partial order reduction may take a step that reads only those alone. */
proctype Run(byte r; byte to; byte way; byte kind; int variant) {
  byte src, srclk, e, p, q, ql, qe, linked, linkedlk;
  byte how, why, what, whatlk, probe, there, therelk, st, verdict;
  byte oldhow, oldwhat, oldwhatlk, oldaside;
  byte reserved, mk;

  to_[r] = to;
  /* The source, as the server says. */
  ask(OLD, src, srclk, qe);
  file_[r] = src;
  if
  :: src == 0 && qe == ENOENT ->
     /* Renamed already by a run that was killed? Its dated name with a
      * private second name is named (LeftByAKilledRun). */
     atomic {
       told[r] = 0;
       if
       :: dir[NEW] != 0 && (dir[NEW] == dir[4] || dir[NEW] == dir[5] ||
                            dir[NEW] == dir[6] || dir[NEW] == dir[7]) ->
          told[r] = BIT(NEW) | (dir[NEW] == dir[4] -> BIT(4) :
                                (dir[NEW] == dir[5] -> BIT(5) :
                                 (dir[NEW] == dir[6] -> BIT(6) : BIT(7))))
       :: else
       fi;
       if
       :: told[r] == 0 && dir[NEW2] != 0 &&
          (dir[NEW2] == dir[4] || dir[NEW2] == dir[5] ||
           dir[NEW2] == dir[6] || dir[NEW2] == dir[7]) ->
          told[r] = BIT(NEW2) | (dir[NEW2] == dir[4] -> BIT(4) :
                                 (dir[NEW2] == dir[5] -> BIT(5) :
                                  (dir[NEW2] == dir[6] -> BIT(6) : BIT(7))))
       :: else
       fi;
       renamed[r] = 0; goto done
     }
  :: src == 0 && qe != ENOENT -> blind[r] = 1; END(0, 0)
  :: src != 0 && way == W_DIRECTORY -> goto directory
  :: else
  fi;

  /* A file. Another run's placeholder is not a file to stamp. */
  if :: blank[src] -> END(0, 0) :: else fi;
  /* A dated name that leads to the file too (LeftByAnotherRun), looked
   * for where it has more than one name. */
  if
  :: srclk >= 2 ->
     atomic {
       if
       :: faults > 0 -> faults--;
          printf("run %d: the read of the folder fails\n", r);
          if
          :: !WITH(TODAY_EARLIER_UNASKED) ->
             blind[r] = 1; renamed[r] = 0; told[r] = 0; goto done
          :: else
          fi
       :: true ->
          if
          :: to != NEW && dir[NEW] == src -> told[r] = BIT(NEW); renamed[r] = 0; goto done
          :: to != NEW2 && dir[NEW2] == src -> told[r] = BIT(NEW2); renamed[r] = 0; goto done
          :: else
          fi
       fi
     }
  :: else
  fi;
  /* A kill may come first (KILLPOINT); then the way. */
  if
  :: kills > 0 -> kills--; printf("run %d: killed\n", r); goto killed
  :: way == W_LOCAL && !WITH(BAD_TRUST_SMB_FLAG) -> goto by_flag
  :: way == W_LOCAL && WITH(BAD_TRUST_SMB_FLAG) -> goto by_smb_flag
  :: way == W_LINK -> goto by_link
  :: way == W_PLACEHOLDER -> goto by_placeholder
  fi;

directory:
  /* RenameDirectory. */
  refresh();
  ask(to, q, ql, qe);
  if
  :: q != 0 -> END(0, BIT(to))
  :: q == 0 && qe != ENOENT -> END(0, 0)
  :: else
  fi;
  KILLPOINT;
  s_rename(r, OLD, to, e);
  if :: e == OK -> END(1, 0) :: else fi;
  refresh();
  ask(to, q, ql, qe);
  if
  :: q == src -> END(1, 0)
  :: q != 0 && q != src -> END(0, BIT(to))
  :: q == 0 && qe != ENOENT -> unsure[r] = 1; END(0, BIT(to))
  :: else -> END(0, 0)
  fi;

by_flag:
  /* renameat2(RENAME_NOREPLACE): the kernel checks the flag itself. */
  atomic {
    if
    :: faults > 0 -> faults--; e = EIO
    :: true ->
       if
       :: dir[OLD] == 0 -> e = ENOENT
       :: dir[OLD] != 0 && dir[to] != 0 -> e = EEXIST
       :: dir[OLD] != 0 && dir[to] == 0 ->
          dir[to] = dir[OLD]; maker[to] = 2 + r; dir[OLD] = 0; maker[OLD] = 0;
          e = OK; note_call(r, C_RENAME2, OLD, to)
       fi
    fi
  };
renamed2:
  if
  :: e == OK -> END(1, 0)
  :: e == EEXIST -> goto exists
  :: else -> END(0, 0)
  fi;

by_smb_flag:
  /* The SMB client checks the flag against its own knowledge of the name,
   * then sends the server a rename that replaces. */
  ask(to, q, ql, qe);
  if :: q != 0 -> END(0, BIT(to)) :: else fi;
  s_rename(r, OLD, to, e);
  goto renamed2;

by_link:
  /* RenameByLink. */
  s_link(r, OLD, to, e);
  if
  :: WITH(BAD_LINK_THEN_UNLINK) && e != OK -> END(0, BIT(to))
  :: WITH(BAD_LINK_THEN_UNLINK) && e == OK -> s_unlink(r, OLD, e); END(1, 0)
  :: !WITH(BAD_LINK_THEN_UNLINK) && e == EEXIST -> goto exists
  /* Not made: a request sent again gets EEXIST, not ENOENT. */
  :: !WITH(BAD_LINK_THEN_UNLINK) && e == ENOENT -> END(0, 0)
  :: e != OK && e != EEXIST && e != ENOENT && WITH(BAD_ERROR_MEANS_UNDONE) ->
     END(0, 0)
  :: !WITH(BAD_LINK_THEN_UNLINK) && e != OK && e != EEXIST && e != ENOENT &&
     !WITH(BAD_ERROR_MEANS_UNDONE) ->
     /* Made all the same? */
     refresh();
     ask(to, q, ql, qe);
     if
     :: WITH(TODAY_LATE_LINK_BY_OLD) ->
        ask(OLD, p, ql, qe);
        if :: q != 0 && q == p -> goto linked_late :: else fi
     :: !WITH(TODAY_LATE_LINK_BY_OLD) && q == src -> goto linked_late
     :: !WITH(TODAY_LATE_LINK_BY_OLD) && q == 0 && qe != ENOENT ->
        unsure[r] = 1; END(0, BIT(to))
     :: !WITH(TODAY_LATE_LINK_BY_OLD) && q != 0 && q != src ->
        /* What bears the old name now, linked? */
        ask(OLD, p, ql, qe);
        if
        :: p == q -> goto linked_late
        :: p == 0 && qe != ENOENT -> unsure[r] = 1; END(0, BIT(to))
        :: else
        fi
     :: else
     fi;
     END(0, 0)
  :: else
  fi;
linked_late:
  ask(to, linked, linkedlk, qe);
  if
  :: linked == 0 -> unsure[r] = 1; END(0, BIT(to))
  :: else
  fi;
  take_away(r, OLD, ASIDE1(r), OURS_BEARING, to);
  oldhow = how; oldwhat = what; oldwhatlk = whatlk; oldaside = probe;
  if
  :: how == RM_REMOVED ->
     /* NameWent: the link count (NFS) or the name (SMB) tells. */
     ask(to, q, ql, qe);
     if
     :: kind == K_LOCAL -> skip
     :: kind != K_LOCAL && q == linked &&
        ql + 1 == (kind == K_NFS && oldwhat != 0 -> oldwhatlk : linkedlk) -> skip
     :: else ->
        if :: kind == K_NFS -> END(1, 0) :: else fi; /* may keep an .nfs name until closed */
        ask(ASIDE1(r), q, ql, qe);
        if
        :: q != 0 || qe != ENOENT -> oldhow = RM_KEPT
        :: else
        fi
     fi
  :: else
  fi;
  if
  :: oldhow == RM_GONE || oldhow == RM_MOVEDAWAY ->
     /* The old name went by another's hand: unless the file bears no more
      * names than before, another run gave it one; the new name goes. */
     ask(to, q, ql, qe);
     if
     /* Not known: nothing is taken back, and the message says so. */
     :: q == 0 && qe != ENOENT -> unsure[r] = 1; END(0, BIT(to))
     :: (q == 0 && qe == ENOENT) || (q != 0 && (q != linked || ql > srclk)) ->
        take_away(r, to, ASIDE2(r), OURS_TWICE, to);
        if
        /* The file itself, put back: it bears the new name only. */
        :: how == RM_PUTBACK && what == linked -> END(1, 0)
        :: how == RM_PUTBACKTWICE && what == linked -> END(1, BIT(ASIDE2(r)))
        :: how == RM_REMOVED || how == RM_GONE || (how == RM_PUTBACK && what != linked) ||
           (how == RM_MOVEDAWAY && !probe) ->
           END(0, (oldaside -> BIT(ASIDE1(r)) : 0))
        :: how == RM_STUCK -> END(0, BIT(to))
        :: how == RM_UNKNOWN -> unsure[r] = 1; END(0, BIT(to) | BIT(ASIDE2(r)))
        :: how == RM_PUTBACKTWICE && what != linked -> END(0, BIT(to) | BIT(ASIDE2(r)))
        :: how == RM_ASIDE || how == RM_KEPT || (how == RM_MOVEDAWAY && probe) ->
           END(0, BIT(ASIDE2(r)))
        fi
     :: else
     fi
  :: else
  fi;
  /* AfterOldNameTaken. */
  if
  :: oldhow == RM_REMOVED || oldhow == RM_GONE -> END(1, 0)
  :: oldhow == RM_MOVEDAWAY -> END(1, (oldaside -> BIT(ASIDE1(r)) : 0))
  :: oldhow == RM_PUTBACKTWICE && oldwhat != linked -> END(1, BIT(ASIDE1(r)))
  :: oldhow == RM_PUTBACKTWICE && oldwhat == linked -> END(0, BIT(ASIDE1(r)) | BIT(to))
  :: oldhow == RM_PUTBACK && oldwhat != linked -> END(1, 0)
  :: oldhow == RM_PUTBACK && oldwhat == linked -> goto exists
  :: oldhow == RM_ASIDE && oldwhat == linked -> END(0, BIT(ASIDE1(r)) | BIT(to))
  :: oldhow == RM_ASIDE && oldwhat != linked ->
     /* What it is could not be learnt: the message says so. */
     unsure[r] = (oldwhat == 0); END(1, BIT(ASIDE1(r)))
  :: oldhow == RM_KEPT -> END(1, BIT(ASIDE1(r)))
  :: oldhow == RM_UNKNOWN -> unsure[r] = 1; END(0, BIT(to) | BIT(ASIDE1(r)))
  :: oldhow == RM_STUCK -> skip
  fi;
  /* The old name stays: the new one goes again (AfterNewNameTakenBack). */
  take_away(r, to, ASIDE2(r), OURS_BEARING, OLD);
  if
  /* The file itself, put back as it no longer bears the old name. */
  :: how == RM_PUTBACK && what == linked -> END(0, BIT(to))
  :: how == RM_PUTBACKTWICE && what == linked -> END(0, BIT(to) | BIT(ASIDE2(r)))
  :: how == RM_REMOVED || how == RM_GONE || (how == RM_PUTBACK && what != linked) ||
     (how == RM_MOVEDAWAY && !probe) -> END(0, 0)
  :: how == RM_STUCK -> END(0, BIT(to))
  :: how == RM_UNKNOWN -> unsure[r] = 1; END(0, BIT(to) | BIT(ASIDE2(r)))
  :: how == RM_PUTBACKTWICE && what != linked -> END(0, BIT(to) | BIT(ASIDE2(r)))
  :: how == RM_ASIDE || how == RM_KEPT || (how == RM_MOVEDAWAY && probe) ->
     END(0, BIT(ASIDE2(r)))
  fi;

by_placeholder:
  /* RenameOntoPlaceholder. */
  s_create(r, to, e, reserved);
  if
  :: e == EEXIST -> goto exists
  :: e != OK && e != EEXIST && WITH(TODAY_CREATE_UNASKED) -> END(0, 0)
  :: e != OK && e != EEXIST && !WITH(TODAY_CREATE_UNASKED) ->
     /* Made all the same? Where anything bears the name now, the message
      * names it. */
     refresh();
     ask(to, q, ql, qe);
     if
     :: q == 0 && qe == ENOENT -> END(0, 0)
     :: else -> unsure[r] = 1; END(0, BIT(to))
     fi
  :: else
  fi;
  /* fstat of the open placeholder. */
  if :: faults > 0 -> faults--; END(0, BIT(to)) :: true fi;
  refresh();
  ask(to, q, ql, qe);
  if
  :: q == 0 && qe == ENOENT -> END(0, 0)
  :: q == 0 && qe != ENOENT -> why = qe; goto take_back
  :: else
  fi;
  /* IsOurPlaceholder: where numbers last the same file, elsewhere
   * an empty file under one name. */
  if
  :: (kind == K_NFS || kind == K_LOCAL) && q == reserved && ql == 1 -> skip
  :: !(kind == K_NFS || kind == K_LOCAL) && blank[q] && ql == 1 -> skip
  :: else -> goto exists
  fi;
  /* KILLPOINT. */
  if
  :: kills > 0 -> kills--; printf("run %d: killed\n", r); goto killed
  :: !WITH(BAD_OPEN_PLACEHOLDER)
  :: WITH(BAD_OPEN_PLACEHOLDER) ->
     /* The placeholder still open: the NFS client first moves it out of the
      * way (.nfs...), and the name is free until the rename. */
     atomic {
       if
       :: dir[to] != 0 && mine[dir[to]] == r + 1 -> dir[to] = 0;
          printf("run %d: the client moves the open placeholder aside (.nfs...)\n", r)
       :: else
       fi
     }
  fi;
  s_rename(r, OLD, to, e);
  if :: e == OK -> END(1, 0) :: else fi;
  why = e;
  if
  :: kind == K_NFS || kind == K_LOCAL ->
     refresh();
     ask(to, q, ql, qe);
     if
     :: q == src -> END(1, 0)
     :: !WITH(TODAY_RENAME_UNASKED) && q == 0 && qe != ENOENT ->
        unsure[r] = 1; END(0, BIT(to))
     :: !WITH(TODAY_RENAME_UNASKED) && q != 0 && q != reserved && q != src ->
        unsure[r] = 1; END(0, BIT(to))
     :: else
     fi
  :: else
  fi;
take_back:
  if
  :: !(kind == K_NFS || kind == K_LOCAL) -> END(0, BIT(to))
  :: else
  fi;
  take_away(r, to, ASIDE2(r), OURS_PLACEHOLDER, OLD);
  if
  /* The placeholder itself, back: another program gave it a second name. */
  :: how == RM_PUTBACK && what == reserved -> END(0, BIT(to))
  :: how == RM_REMOVED || how == RM_GONE || (how == RM_PUTBACK && what != reserved) ||
     (how == RM_MOVEDAWAY && !probe) -> END(0, 0)
  :: how == RM_STUCK -> END(0, BIT(to))
  :: how == RM_UNKNOWN -> unsure[r] = 1; END(0, BIT(to) | BIT(ASIDE2(r)))
  /* "what came under the new name bears it again, and also ..." */
  :: how == RM_PUTBACKTWICE -> END(0, BIT(to) | BIT(ASIDE2(r)))
  :: how == RM_ASIDE || how == RM_KEPT || (how == RM_MOVEDAWAY && probe) ->
     END(0, BIT(ASIDE2(r)))
  fi;

  assert(false);
exists:
  /* The new name is taken (AfterNewNameTaken): one look at both names
   * tells whether by a second name of the same file, by the file itself
   * where the old name is gone (on the link way, which knows the file: a
   * link made but answered as a resent request while another run took
   * the old name), or by a placeholder. */
  refresh();
  ask(OLD, q, ql, qe);
  refresh();
  ask(to, p, ql, st);
  if
  :: q != 0 && q == p -> END(0, BIT(to))
  :: way == W_LINK && q == 0 && qe == ENOENT && p != 0 && p == src ->
     END(0, BIT(to))
  :: !WITH(TODAY_SAMEFILE_UNASKED) &&
     ((q == 0 && qe != ENOENT) || (p == 0 && st != ENOENT)) ->
     unsure[r] = 1; END(0, BIT(to))
  :: p != 0 && q != p && blank[p] -> END(0, BIT(to))
  :: else -> END(0, 0)
  fi;
killed:
  ended[r] = 2;
  goto out;
done:
  ended[r] = 1;
out:
  skip
}

/* The other client: up to OPS operations, each at any moment. */
proctype Other() {
  byte a, b, i;
  do
  :: ops == 0 || ended[0] != 0 && (SECOND + KILLS == 0 || ended[1] != 0) -> break
  :: ops > 0 ->
     atomic {
       ops--;
       if :: a = OLD :: a = NEW :: a = TMP fi;
       if :: b = OLD :: b = NEW :: b = TMP fi;
       if
       /* An exclusive create of a new version (a file; on the directory
        * way also an empty directory). */
       :: dir[a] == 0 && nexti < NI ->
          i = nexti; nexti++;
          printf("other client: creates "); pname(a); printf(" (file %d)\n", i);
          if :: WAY == W_DIRECTORY -> if :: isdir[i] = 1 :: skip fi :: else fi;
          dir[a] = i; maker[a] = 1
       /* A removal. */
       :: dir[a] != 0 ->
          phtaken = phtaken || (blank[dir[a]] && mine[dir[a]] != 0);
          dir[a] = 0; maker[a] = 0;
          printf("other client: removes "); pname(a); printf("\n")
       /* A rename, over whatever bears the other name. */
       :: a != b && dir[a] != 0 ->
          printf("other client: renames "); pname(a); printf(" over "); pname(b); printf("\n");
          phtaken = phtaken || (blank[dir[a]] && mine[dir[a]] != 0) ||
                    (dir[b] != 0 && blank[dir[b]] && mine[dir[b]] != 0);
          dir[b] = dir[a]; maker[b] = 1; dir[a] = 0; maker[a] = 0
       /* A hard link. */
       :: a != b && dir[a] != 0 && dir[b] == 0 && !isdir[dir[a]] ->
          printf("other client: links "); pname(a); printf(" to "); pname(b); printf("\n");
          dir[b] = dir[a]; maker[b] = 1
       :: else
       fi;
       a = 0; b = 0; i = 0;
       /* The file lost its last visible name by this client's hand. */
       visible_f();
       if
       :: c_ == 0 -> links(F); if :: c_ > 0 -> fhid = 1 :: else fi
       :: else
       fi;
       c_ = 0; k_ = 0
     }
  od;
  odone = 1
}

#define ALL_ENDED \
  (ended[0] != 0 && odone && (SECOND + KILLS == 0 || ended[0] == 1 && !SECOND || ended[1] != 0))

/* The checks once every process has ended. */
inline check_end() {
  /* The message tells the truth: where it names nothing and nobody else
   * acted, the file bears its dated name after a success and its old
   * name after a failure. */
  if
  :: ops == OPS && !SECOND && ended[0] == 1 && told[0] == 0 && !unsure[0] ->
     assert(renamed[0] -> dir[to_[0]] == F : dir[OLD] == F)
  :: else
  fi;
  /* Nothing untold: each name that a run gave and that still exists is
   * the file's one dated name, or named by a message; a killed run's may
   * be named by the next run's. Documented: a killed run's placeholder
   * under the dated name of another day (or of /time) is not named. */
  n = 0;
  do
  :: n < NN ->
     if
     :: n != OLD && dir[n] != 0 && maker[n] >= 2 ->
        r2 = maker[n] - 2;
        /* The names of the file but those the other client gave. */
        own = 0; k_ = 0;
        do
        :: k_ < NN -> if :: dir[k_] == dir[n] && maker[k_] != 1 -> own++ :: else fi; k_++
        :: else -> break
        od;
        if
        :: ((told[0] | told[1]) & BIT(n)) != 0 -> skip
        :: renamed[0] && ended[0] == 1 && n == to_[0] -> skip
        :: renamed[1] && ended[1] == 1 && n == to_[1] -> skip
        :: (n == NEW || n == NEW2) && own == 1 &&
           (dir[n] == file_[0] || dir[n] == file_[1]) -> skip
        /* Documented: what a killed run leaves where the next run cannot
         * ask, and its empty placeholder under a hidden name or under a
         * dated name other than the next run's. */
        :: ended[r2] == 2 && blind[1] -> skip
        /* Documented: a killed run's dated name of a file that no longer
         * bears the old name: the file is renamed, and its hidden second
         * name is the documented leftover. */
        :: ended[r2] == 2 && (n == NEW || n == NEW2) && dir[OLD] != dir[n] &&
           dir[NEW + NEW2 - n] != dir[n] -> skip
        /* Documented: a run killed between its move aside and the put-back
         * while another program took the new name leaves the file under
         * the private name alone. */
        :: ended[r2] == 2 && !VISIBLE(n) && ops != OPS -> skip
        /* Documented: a killed run's hidden second name of a file that
         * still bears a visible name (ls -li shows it). */
        :: ended[r2] == 2 && !VISIBLE(n) &&
           (dir[OLD] == dir[n] || dir[NEW] == dir[n] || dir[NEW2] == dir[n] ||
            dir[TMP] == dir[n]) -> skip
        :: ended[r2] == 2 && blank[dir[n]] && (!VISIBLE(n) || to_[1] != n) -> skip
        /* Documented: a run killed while it takes its placeholder back
         * leaves what another program put under the new name under the
         * hidden name. */
        :: ended[r2] == 2 && WAY == W_PLACEHOLDER && n == ASIDE2(r2) -> skip
        :: else -> printf("untold: name %d\n", n); assert(false)
        fi
     :: else
     fi;
     n++
  :: else -> break
  od;
  /* Never only under hidden names, but where a message names each of them
   * as the file's, or says that it cannot tell and names them. */
  links(F);
  if
  :: c_ > 0 && !fhid -> visible_f();
     if
     :: c_ == 0 ->
        k_ = 4;
        do
        :: k_ < NN ->
           assert(dir[k_] != F || (told[0] & BIT(k_)) || (told[1] & BIT(k_)) ||
                  (WAY == W_PLACEHOLDER && ended[0] == 2 && k_ == ASIDE2(0)) ||
                  (ended[0] == 2 && ops != OPS));
           k_++
        :: else -> break
        od
     :: else
     fi
  :: else
  fi;
  c_ = 0; k_ = 0;
  /* Of two runs at once, one dates the file. */
  if
  :: SECOND ->
     /* Documented: where another program takes the old name meanwhile,
      * two runs with different dated names may each keep theirs. */
     assert(ops != OPS ||
            !(renamed[0] && renamed[1] && to_[0] != to_[1] && file_[0] == file_[1]));
     if
     :: faults == FAULTS && ops == OPS -> assert(renamed[0] || renamed[1])
     :: else
     fi
  :: else
  fi;
  /* A run that met nothing made the calls of model/steps.h. */
  if
  :: faults == FAULTS && ops == OPS && kills == KILLS && !SECOND ->
     nwant = 0;
#define STEP(way, call, a, b) \
     if \
     :: WAY == W_##way -> want[nwant] = C_##call * 64 + R_##a * 8 + R_##b; nwant++ \
     :: else \
     fi;
#include "steps.h"
#undef STEP
     assert(nwant == ncalls);
     n = 0;
     do
     :: n < nwant -> assert(want[n] == calls[n]); n++
     :: else -> break
     od
  :: else
  fi
}

#define RUN(r, to) run Run(r, to, WAY, KIND, VARIANT)

init {
  byte k, n, r2, nwant, own;
  short want[6];
  atomic {
    c_code {
      int settings[6];
      read_search(settings, &VARIANT);
      WAY = settings[0];
      KIND = settings[1];
      FAULTS = settings[2];
      OPS = settings[3];
      KILLS = settings[4];
      SECOND = settings[5];
    };
    faults = FAULTS;
    ops = OPS;
    kills = KILLS;
    odone = (OPS == 0);
    k = 0;
    do
    :: k < NN -> cb[k] = UNK; k++
    :: else -> break
    od;
    dir[OLD] = F;
    if :: WAY == W_DIRECTORY -> isdir[F] = 1; holds[F] = 1 :: else fi;
    RUN(0, NEW);
    if :: OPS > 0 -> run Other() :: else fi;
    if
    :: SECOND -> if :: RUN(1, NEW) :: RUN(1, NEW2) fi
    :: else
    fi
  }
  /* Where the run may be killed, a next run follows; then every process
   * has ended. */
  if
  :: KILLS && ended[0] == 2 ->
     if :: RUN(1, NEW) :: RUN(1, NEW2) fi;
     ALL_ENDED
  :: KILLS && ended[0] == 1 -> ALL_ENDED
  :: !KILLS && ALL_ENDED
  fi;
  atomic { check_end() }
}
