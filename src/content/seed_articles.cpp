/*
 * Holds the curated articles as one compile-time table and hands it out by reference. A row's
 * position matters: seed.cpp pairs it with the dates stamped for that position and picks the
 * author by position mod 3, so inserting or moving a row changes the authors of those after it.
 * Too many rows fail to compile, but too few would leave empty articles at the end. Ages count
 * days back from process start, so updatedDaysAgo must not exceed createdDaysAgo. Bodies are
 * Markdown, where "\n\n" starts a new paragraph. Unused badge slots stay empty and are skipped
 * when the article is built.
 */
#include "content/seed_articles.hpp"

namespace vemra::content {
namespace {

// Constant-initialised, so it is complete before any dynamic initialisation reads it.
constexpr std::array<SeedArticle, kCuratedCount> kSeedContent{{
    // 0
    {.slug = "postmortems-that-people-read",
     .title = "Postmortems That People Actually Read",
     .summary =
         "Write the postmortem for the engineer who joins next year, with a clear timeline, real "
         "causes and a few owned actions.",
     .body =
         "Start with a five-line summary: what broke, who noticed, how long it lasted, what "
         "users saw, and what fixed it. Most readers stop there, so it has to stand on its own.\n\n"
         "Build the timeline from logs and chat history, not from memory, and mark the moment "
         "each person learned something new. The gap between the first alert and the first "
         "useful action is usually the real finding.\n\n"
         "End with at most five actions, each with an owner and a date. Blameless does not mean "
         "causeless: name the missing check, the confusing dashboard or the unsafe default, then "
         "come back in a month and close the list.",
     .status = "published",
     .category = "devops",
     .badges = {"reliability", "writing", "documentation"},
     .createdDaysAgo = 115,
     .updatedDaysAgo = 112},
    // 1
    {.slug = "health-checks-and-readiness",
     .title = "Health Checks and Readiness Are Different Questions",
     .summary = "Liveness asks whether to restart a process and readiness asks whether to send it "
                "traffic, and mixing the two turns blips into outages.",
     .body =
         "A liveness probe should fail only when a restart would help, such as a deadlocked "
         "worker or a wedged event loop. Keep it cheap and local, and never let it call a "
         "database or another service.\n\n"
         "Readiness is where dependencies belong. If the database is down, the pod should leave "
         "the load balancer but keep running, so it serves again as soon as the connection "
         "returns.\n\n"
         "Give both probes tight timeouts and test them under load: a probe that times out on a "
         "busy node looks just like a dead process. Add a startup probe for slow boots rather "
         "than stretching the liveness delay.",
     .status = "published",
     .category = "devops",
     .badges = {"kubernetes", "reliability", "http"},
     .createdDaysAgo = 111,
     .updatedDaysAgo = 108},
    // 2
    {.slug = "backups-you-have-restored",
     .title = "Backups You Have Restored",
     .summary =
         "A backup that has never been restored is only a hope. Schedule restores, time them and "
         "treat a failed one like an outage.",
     .body =
         "Automate a weekly restore of the latest PostgreSQL dump or base backup into a scratch "
         "instance, then run queries that prove the data is recent: the newest order, the row "
         "count of a busy table, the last migration.\n\n"
         "Record how long the restore took. That number is your real recovery time, and it grows "
         "quietly with the database, so chart it next to the backup size.\n\n"
         "Keep at least one copy in another account or region with separate credentials, and "
         "make sure the restore runbook works for someone who has never seen the system before.",
     .status = "published",
     .category = "devops",
     .badges = {"reliability", "postgresql", "automation"},
     .createdDaysAgo = 106,
     .updatedDaysAgo = 104},
    // 3
    {.slug = "log-lines-worth-keeping",
     .title = "Log Lines Worth Keeping",
     .summary =
         "Log the request id, the operation, the outcome and the duration at system boundaries, "
         "and leave the chatter at debug level.",
     .body =
         "A useful log line answers who, what and with which result: a request id, the "
         "operation, the key identifiers, the outcome and the duration. Anything that only "
         "matters during development belongs at debug level.\n\n"
         "Log at boundaries: where a request enters, where it calls another system and where it "
         "fails. Logging every step in between buries the one line you need under hundreds that "
         "say nothing.\n\n"
         "Use structured fields rather than prose so you can filter on them, keep field names "
         "stable across services, and never log secrets, tokens or full request bodies.",
     .status = "published",
     .category = "devops",
     .badges = {"logging", "observability", "debugging"},
     .createdDaysAgo = 101,
     .updatedDaysAgo = 99},
    // 4
    {.slug = "metrics-that-earn-their-keep",
     .title = "Metrics That Earn Their Keep",
     .summary =
         "Start with rate, errors, latency and saturation, and make every further metric name "
         "the decision it supports.",
     .body =
         "Begin with the four numbers users feel: request rate, error rate, latency at a high "
         "percentile, and saturation of the scarcest resource. A dashboard with those four "
         "answers most questions during an incident.\n\n"
         "Every new metric should name the decision it supports. If nobody would act differently "
         "when it moves, it is noise that costs storage and attention.\n\n"
         "Watch label cardinality closely. A user id or a full URL path as a label can multiply "
         "the series count by thousands and make monitoring the slowest service you run.",
     .status = "published",
     .category = "devops",
     .badges = {"metrics", "observability", "reliability"},
     .createdDaysAgo = 96,
     .updatedDaysAgo = 95},
    // 5
    {.slug = "secrets-stay-out-of-git",
     .title = "Secrets Stay Out of Git",
     .summary =
         "Once a secret is pushed it is compromised, so rotate it first and then stop the next "
         "leak with hooks and runtime loading.",
     .body =
         "Once a secret is pushed, assume it is compromised. Rewriting history does not help, "
         "because clones, forks and caches already hold it, so the first step is always to "
         "rotate the credential.\n\n"
         "Prevent the mistake with a pre-commit hook that scans for keys, and run the same "
         "scanner in CI so a skipped hook is still caught. Keep local settings in an ignored "
         "file with a committed example beside it.\n\n"
         "Load real secrets at runtime from the environment or a secret manager. When they must "
         "live in the repository, encrypt them with a tool whose keys are kept outside it.",
     .status = "published",
     .category = "devops",
     .badges = {"encryption", "git", "tooling"},
     .createdDaysAgo = 91,
     .updatedDaysAgo = 90},
    // 6
    {.slug = "blue-green-without-drama",
     .title = "Blue-Green Without Drama",
     .summary =
         "Blue-green deployments stay calm when both sides are built identically, tested before "
         "the switch and reversible in seconds.",
     .body =
         "Blue-green works when both environments really are identical, so build them from the "
         "same scripts and the same artifact. A hand-patched server on one side turns the switch "
         "into a gamble.\n\n"
         "Before switching, run smoke tests against the idle side through its own address, and "
         "keep database migrations backward compatible so the old version still runs against the "
         "new schema.\n\n"
         "Switch traffic in one reversible step, such as a load balancer target change, and keep "
         "the old side running until the new one has handled a full business cycle. Rolling back "
         "should take seconds.",
     .status = "published",
     .category = "devops",
     .badges = {"reliability", "automation", "ci"},
     .createdDaysAgo = 86,
     .updatedDaysAgo = 85},
    // 7
    {.slug = "cron-is-a-fine-scheduler",
     .title = "Cron Is a Fine Scheduler",
     .summary = "Cron is a perfectly good scheduler once you handle its minimal environment, "
                "overlapping runs and silent failures.",
     .body =
         "For jobs that run on one machine at fixed times, cron is simple, well understood and "
         "already installed. The trouble usually comes from the environment, not from the "
         "schedule.\n\n"
         "Cron starts jobs with a minimal PATH and no login shell, so use absolute paths, set "
         "the variables a job needs at the top of the crontab, and send output to a log file or "
         "to a MAILTO address someone reads.\n\n"
         "Wrap long jobs in flock so two runs never overlap, make each job safe to run twice, "
         "and have it report success to a monitor, because a job that silently stopped looks "
         "just like one with nothing to do.",
     .status = "published",
     .category = "devops",
     .badges = {"cron", "automation", "linux"},
     .createdDaysAgo = 81,
     .updatedDaysAgo = 80},
    // 8
    {.slug = "systemd-timers-are-just-cron-with-manners",
     .title = "systemd Timers Are Just Cron With Manners",
     .summary =
         "Timers split the schedule from the work, and in return you get journal output, manual "
         "test runs and catch-up after downtime.",
     .body =
         "A timer is a pair of units: a service that does the work and a timer that says when. "
         "The split pays off quickly. You can start the service by hand to test it, its output "
         "lands in the journal, and systemctl list-timers shows the last and the next run. Set "
         "Persistent=true so a run missed while the machine was off happens at the next boot, "
         "and add RandomizedDelaySec to spread the load when many hosts share a schedule. Check "
         "calendar expressions with systemd-analyze calendar before trusting them. Resource "
         "limits, sandboxing and dependencies come with the service unit for free.",
     .status = "published",
     .category = "linux",
     .badges = {"systemd", "systemd-units", "automation"},
     .createdDaysAgo = 76,
     .updatedDaysAgo = 75},
    // 9
    {.slug = "reading-a-cgroup-pressure-file",
     .title = "Reading a cgroup Pressure File",
     .summary =
         "Pressure stall files show how long tasks waited for CPU, memory or IO, which says more "
         "about user pain than utilisation does.",
     .body =
         "Pressure stall information measures how much time tasks spent waiting for CPU, memory "
         "or IO, which is closer to what users feel than utilisation. Each cgroup has files such "
         "as memory.pressure with two lines. The some line is the share of time at least one "
         "task was stalled, and the full line is the share of time all non-idle tasks were "
         "stalled at once. The avg10, avg60 and avg300 fields are percentages over those windows "
         "in seconds, and total is the cumulative stall in microseconds. A rising full value for "
         "memory means the group is thrashing even when free memory looks fine, so alert on it.",
     .status = "published",
     .category = "linux",
     .badges = {"cgroups", "performance", "troubleshooting"},
     .createdDaysAgo = 71,
     .updatedDaysAgo = 70},
    // 10
    {.slug = "lvm-for-people-who-like-undo",
     .title = "LVM for People Who Like Undo",
     .summary =
         "Leave free extents, snapshot before risky changes and merge back when they fail, and "
         "logical volumes become a real undo button.",
     .body =
         "Logical volumes make storage changes reversible if you plan for it. Leave free extents "
         "in the volume group instead of allocating everything on day one, so you can grow a "
         "volume or take a snapshot when you need to. Before a risky upgrade, create a snapshot "
         "with lvcreate --snapshot, and if things go wrong, roll back with lvconvert --merge. "
         "Snapshots are not backups: they live on the same disks and slow down writes while they "
         "exist, so remove them once you are confident. Grow filesystems with lvextend "
         "--resizefs, and practise shrinking on a test machine, because XFS cannot shrink at "
         "all.",
     .status = "published",
     .category = "linux",
     .badges = {"lvm", "filesystem"},
     .createdDaysAgo = 66,
     .updatedDaysAgo = 65},
    // 11
    {.slug = "permissions-without-superstition",
     .title = "Permissions Without Superstition",
     .summary =
         "Replace chmod 777 with a few precise questions about users, groups, directory paths "
         "and access control lists.",
     .body =
         "Running chmod 777 to make an error go away hides the real question: which user does "
         "the process run as, and what does it need? Check with ps or id, then inspect the whole "
         "path with namei -l, because every directory on the way needs execute permission before "
         "the file's own mode matters. Prefer group ownership for shared directories and set the "
         "setgid bit on them so new files inherit the group. Use umask to control defaults "
         "instead of fixing modes afterwards. When the modes look right and access still fails, "
         "check ACLs with getfacl and look for SELinux or AppArmor denials in the logs.",
     .status = "published",
     .category = "linux",
     .badges = {"permissions", "filesystem"},
     .createdDaysAgo = 61,
     .updatedDaysAgo = 60},
    // 12
    {.slug = "ssh-keys-you-can-audit",
     .title = "SSH Keys You Can Audit",
     .summary = "Named, per-device keys, regular reviews and short-lived certificates turn "
                "authorized_keys files into an inventory you can trust.",
     .body = "Generate one key per person and device with ssh-keygen -t ed25519, give it a comment "
             "that names the owner and the machine, and protect it with a passphrase and an agent. "
             "Then the authorized_keys file on a server reads like an inventory instead of a "
             "mystery. Review those files on a schedule and remove the keys of people and laptops "
             "that are gone. Beyond a handful of machines, consider SSH certificates signed by a "
             "small internal authority, since they expire on their own and can be limited to named "
             "users. Disable password logins once keys work, and keep host key fingerprints "
             "somewhere you trust.",
     .status = "published",
     .category = "linux",
     .badges = {"ssh", "encryption", "tooling"},
     .createdDaysAgo = 56,
     .updatedDaysAgo = 55},
    // 13
    {.slug = "wireguard-on-a-laptop",
     .title = "WireGuard on a Laptop",
     .summary =
         "A small WireGuard setup for a laptop: keys generated locally, narrow allowed IPs and a "
         "keepalive for networks behind NAT.",
     .body =
         "WireGuard keeps its configuration short enough to read on one screen, which makes it a "
         "good fit for a laptop. Generate the key pair on the laptop itself so the private key "
         "never travels, and give each device its own peer entry on the server. Set AllowedIPs "
         "to only the networks you need through the tunnel, unless you really want all traffic "
         "routed there. Add a PersistentKeepalive of about 25 seconds when the laptop sits "
         "behind NAT, so the server can still reach it. Bring the interface up and down with "
         "wg-quick, and check the latest handshake with wg show after every change of network.",
     .status = "published",
     .category = "linux",
     .badges = {"wireguard", "networking", "encryption"},
     .createdDaysAgo = 51,
     .updatedDaysAgo = 50},
    // 14
    {.slug = "journalctl-in-anger",
     .title = "journalctl in Anger",
     .summary =
         "Filter the journal by unit, boot, time and priority before reading it, and make sure "
         "it survives a reboot.",
     .body =
         "When a service misbehaves, narrow the journal before you read it. Use journalctl -u "
         "with the unit name and -b for the current boot, add --since with a timestamp or a "
         "relative value such as \"10 min ago\", and use -p err to see only errors and worse. "
         "Follow live output with -f while you reproduce the problem. The short-precise output "
         "format adds microseconds, which helps when ordering events from several units. If logs "
         "vanish after a reboot, the journal is probably volatile, so create /var/log/journal or "
         "set Storage=persistent. Check journalctl --disk-usage before it fills the root "
         "partition.",
     .status = "published",
     .category = "linux",
     .badges = {"logging", "systemd", "troubleshooting"},
     .createdDaysAgo = 46,
     .updatedDaysAgo = 45},
    // 15
    {.slug = "keeping-updates-boring",
     .title = "Keeping Updates Boring",
     .summary =
         "Small, frequent updates rolled out in waves, with a written reason for every hold, "
         "keep patch day uneventful.",
     .body =
         "Updates become boring when they are small and frequent. Apply security updates "
         "automatically on a schedule, and roll everything else out in waves: a test machine "
         "first, then a few production hosts, then the rest. Before each wave, record the "
         "package versions so you know exactly what changed if something breaks. Hold only "
         "packages you have a written reason to hold, and review that list every month so a "
         "temporary hold does not become permanent. Reboot or restart services when the kernel "
         "or core libraries change, because a patched library that running processes still have "
         "mapped fixes nothing.",
     .status = "published",
     .category = "linux",
     .badges = {"linux", "reliability", "troubleshooting"},
     .createdDaysAgo = 41,
     .updatedDaysAgo = 40},
    // 16
    {.slug = "taming-grep-with-context",
     .title = "Taming grep With Context",
     .summary =
         "Context flags, fixed strings and scoped recursive searches make grep output explain "
         "the problem instead of hinting at it.",
     .body =
         "A match without its surroundings rarely explains anything. Use -C with a number to "
         "show lines around each match, or -B and -A for before and after separately. Add -n for "
         "line numbers, and -H for file names when you search several files. Use -F when the "
         "pattern is a fixed string, which avoids surprises from dots and brackets, and -w to "
         "match whole words only. Combine -r with --include and a file name pattern to keep a "
         "recursive search to the files that matter. In logs, grep for the request id first, "
         "then widen the context around the first hit instead of scrolling.",
     .status = "published",
     .category = "linux",
     .badges = {"grep", "terminal", "debugging"},
     .createdDaysAgo = 36,
     .updatedDaysAgo = 35},
    // 17
    {.slug = "a-tmux-layout-that-survives",
     .title = "A tmux Layout That Survives",
     .summary =
         "Start remote work inside named tmux sessions and script your layout so a fresh machine "
         "feels familiar in seconds.",
     .body =
         "The point of tmux is that your work outlives the connection, so start every remote "
         "session inside it and name the session after the task. Keep a small script that builds "
         "your usual layout with new-session, split-window and send-keys, so a fresh machine "
         "looks like your old one in seconds. Use one window per concern, such as an editor, a "
         "shell and a log tail, rather than a grid of tiny panes. Raise the history limit in "
         "your configuration and learn copy mode for scrolling back. Plugins can save and "
         "restore layouts across reboots, but the script is often all you need.",
     .status = "published",
     .category = "linux",
     .badges = {"tmux", "terminal", "tooling"},
     .createdDaysAgo = 131,
     .updatedDaysAgo = 130},
    // 18
    {.slug = "makefiles-for-small-projects",
     .title = "Makefiles for Small Projects",
     .summary =
         "A short Makefile with phony targets, a help entry and overridable variables gives a "
         "small project a shared vocabulary.",
     .body =
         "A short Makefile gives a project a shared vocabulary: make test, make lint, make run. "
         "Keep each target to a few lines, declare targets that are not files as .PHONY, and put "
         "a help target first so running make alone lists what is available. Indent recipes with "
         "a tab, and remember that every recipe line runs in its own shell, so a cd on one line "
         "does not affect the next. Use variables for tools and flags so they can be overridden "
         "from the command line. When the logic grows beyond simple commands, move it into a "
         "script and let the Makefile call it.",
     .status = "published",
     .category = "linux",
     .badges = {"makefile", "tooling", "automation"},
     .createdDaysAgo = 31,
     .updatedDaysAgo = 30},
    // 19
    {.slug = "context-is-not-a-cancellation-token",
     .title = "Context Is Not Just a Cancellation Token",
     .summary =
         "A context carries deadlines, cancellation and a few request values, and each of those "
         "comes with rules worth following.",
     .body =
         "A context carries a deadline, a cancellation signal and a small set of request-scoped "
         "values across API boundaries. Pass it as the first parameter, never store it in a "
         "struct, and derive a child with WithTimeout whenever you call something slow, "
         "deferring the cancel function so resources are released. When the Done channel closes, "
         "Err tells you whether the cause was cancellation or an expired deadline, so return it "
         "wrapped rather than inventing a new error. Keep values for data that truly belongs to "
         "the request, such as a trace id, and use unexported key types so packages cannot "
         "collide.",
     .status = "published",
     .category = "go",
     .badges = {"concurrency", "api", "errors"},
     .createdDaysAgo = 141,
     .updatedDaysAgo = 140},
    // 20
    {.slug = "table-tests-that-still-read",
     .title = "Table Tests That Still Read",
     .summary =
         "Named cases, small structs and clear failure messages keep table-driven tests readable "
         "as they grow.",
     .body =
         "A table test stays readable when each case has a name that states the behaviour rather "
         "than the input. Keep the struct small, with only the fields that vary, and put shared "
         "setup outside the loop. Run each case with t.Run so a failure names its case and you "
         "can run that case alone. When one case needs special setup or its own assertions, move "
         "it out of the table into a separate test instead of adding flags to the struct. Print "
         "the input, the got value and the want value in failure messages, so a reviewer "
         "understands a failure without opening the test file.",
     .status = "published",
     .category = "go",
     .badges = {"testing", "code-review"},
     .createdDaysAgo = 26,
     .updatedDaysAgo = 25},
    // 21
    {.slug = "generics-when-they-help",
     .title = "Generics, When They Help",
     .summary = "Type parameters pay off for code that is identical across types, while interfaces "
                "still win when behaviour differs.",
     .body =
         "Reach for type parameters when you are writing the same code for several types and the "
         "logic does not depend on the type at all, as with containers, set operations or a "
         "function that maps over a slice. If you would otherwise write the function for one "
         "concrete type, write it for that type. Interfaces remain the better tool when "
         "behaviour differs between types. Keep constraints as small as possible, often just "
         "comparable or a short interface, and let inference choose the types at the call site. "
         "A generic API is harder to change later, so add one to a library only after the second "
         "or third real use.",
     .status = "published",
     .category = "go",
     .badges = {"generics", "library", "architecture"},
     .createdDaysAgo = 21,
     .updatedDaysAgo = 20},
    // 22
    {.slug = "error-wrapping-that-survives",
     .title = "Error Wrapping That Survives",
     .summary =
         "Wrap errors with useful context at real boundaries so that messages read like a path "
         "and callers can still match causes.",
     .body =
         "Wrap an error with context when it crosses a meaningful boundary, using fmt.Errorf "
         "with the %w verb, so the final message reads like a path: loading config, opening "
         "file, permission denied. Callers can then use errors.Is to test for sentinel errors "
         "and errors.As to extract a typed error, however deep the wrapping goes. Add what the "
         "caller does not already know, such as the file name or the id, and avoid repeating "
         "failed to at every level. Decide which errors belong to your API, because callers come "
         "to depend on anything wrapped with %w; use %v when you want to hide the cause.",
     .status = "published",
     .category = "go",
     .badges = {"errors", "debugging", "api"},
     .createdDaysAgo = 16,
     .updatedDaysAgo = 15},
    // 23
    {.slug = "understanding-go-gc-pauses",
     .title = "Understanding Go GC Pauses",
     .summary = "Go collector pauses are short, so look at allocation rate, assist time and memory "
                "limits when latency suffers.",
     .body =
         "The Go collector runs concurrently with your program, so its stop-the-world pauses are "
         "usually well under a millisecond. When latency suffers, the cost is more often the CPU "
         "the collector takes and the assists that slow down allocating goroutines. Measure "
         "first with GODEBUG=gctrace=1 or the runtime metrics, and look at the allocation rate "
         "rather than the heap size. GOGC trades memory for fewer collections, and GOMEMLIMIT "
         "sets a soft ceiling that keeps a container from being killed. The most effective fix "
         "is still to allocate less, by reusing buffers and avoiding conversions in hot loops.",
     .status = "published",
     .category = "go",
     .badges = {"gc", "memory", "performance"},
     .createdDaysAgo = 11,
     .updatedDaysAgo = 10},
    // 24
    {.slug = "profiling-before-optimising",
     .title = "Profiling Before Optimising",
     .summary =
         "Collect a profile, change one thing, and compare repeated benchmark runs before you "
         "trust any speed-up.",
     .body =
         "Guesses about where time goes are usually wrong, so collect a profile before changing "
         "code. A benchmark run with -cpuprofile, or the pprof endpoint of a running service, "
         "gives you real data, and go tool pprof shows the hot paths as a list or a flame graph. "
         "Check allocations with -benchmem and the heap profile, because memory churn often "
         "costs more than arithmetic. Make one change at a time, repeat each benchmark several "
         "times, and compare the runs with benchstat to see whether a difference is real. Keep "
         "the benchmark in the repository so the next regression is caught early.",
     .status = "published",
     .category = "go",
     .badges = {"profiling", "performance", "benchmarks"},
     .createdDaysAgo = 146,
     .updatedDaysAgo = 145},
    // 25
    {.slug = "interfaces-small-enough-to-implement",
     .title = "Interfaces Small Enough to Implement",
     .summary =
         "Small interfaces defined where they are used are easy to implement, easy to fake and "
         "hard to misuse.",
     .body =
         "The most useful Go interfaces have one or two methods, like io.Reader and io.Writer, "
         "because almost anything can satisfy them and a test can fake them in a few lines. "
         "Define an interface in the package that uses it, listing only the methods that code "
         "calls, rather than next to the implementation. Return concrete types from constructors "
         "and accept interfaces as parameters. If an interface grows to ten methods, look for "
         "the smaller roles hiding inside it. In review, ask who else implements it: an "
         "interface with a single implementation and no test fake is often just indirection.",
     .status = "published",
     .category = "go",
     .badges = {"architecture", "api", "code-review"},
     .createdDaysAgo = 6,
     .updatedDaysAgo = 5},
    // 26
    {.slug = "defer-in-a-loop",
     .title = "defer in a Loop",
     .summary = "A deferred call waits for the function to return, so defer inside a loop can hold "
                "files open far longer than intended.",
     .body = "A deferred call runs when the surrounding function returns, not at the end of a loop "
             "iteration. Opening files in a loop with a deferred Close keeps every file open until "
             "the function ends, which can exhaust file descriptors on a large directory. Move the "
             "loop body into a small function so each defer runs once per iteration, or close "
             "explicitly. Close also returns an error that matters for files you wrote, since a "
             "failed close can mean lost data, so check it instead of discarding it. Reviewers "
             "should treat a defer inside a for statement as a question worth asking every time.",
     .status = "published",
     .category = "go",
     .badges = {"errors", "memory", "code-review"},
     .createdDaysAgo = 151,
     .updatedDaysAgo = 150},
    // 27
    {.slug = "sync-pool-is-not-a-cache",
     .title = "sync.Pool Is Not a Cache",
     .summary =
         "A sync.Pool can be emptied at any collection, so use it for short-lived buffers and "
         "never as a cache of values to keep.",
     .body =
         "A sync.Pool holds temporary objects for reuse to reduce allocation, but the runtime "
         "may drop its contents at any garbage collection, which makes it useless as a cache of "
         "values you want to keep. Use it for short-lived buffers on hot paths, always reset an "
         "object before putting it back, and never rely on getting the same object twice. Store "
         "pointers in the pool to avoid an extra allocation on every Put. Be careful with "
         "buffers that can grow very large, since returning them keeps that memory alive, so "
         "drop oversized ones. Measure with a benchmark, because a pool is not free.",
     .status = "published",
     .category = "go",
     .badges = {"memory", "performance", "concurrency"},
     .createdDaysAgo = 156,
     .updatedDaysAgo = 155},
    // 28
    {.slug = "json-encoding-details",
     .title = "JSON Encoding Details That Bite",
     .summary =
         "Unexported fields, omitempty, nil slices and number precision are the JSON details "
         "that most often surprise API clients.",
     .body =
         "The encoding/json package only sees exported fields, so a lower-case field silently "
         "disappears from the output. Struct tags control the names, and omitempty drops zero "
         "values, which can hide a legitimate false or 0 from clients. A nil slice encodes as "
         "null while an empty slice encodes as an empty array, and clients often care about the "
         "difference. Numbers decoded into an interface value become float64, which loses "
         "precision for large ids, so use json.Number or a concrete type. Times are written in "
         "RFC 3339 form, and HTML characters are escaped unless you call SetEscapeHTML(false) on "
         "the encoder.",
     .status = "published",
     .category = "go",
     .badges = {"api", "http", "rest"},
     .createdDaysAgo = 161,
     .updatedDaysAgo = 160},
    // 29
    {.slug = "graceful-shutdown",
     .title = "Graceful Shutdown and the Requests You Forgot",
     .summary =
         "Shutting down cleanly means draining requests, stopping background work and timing "
         "everything against the orchestrator.",
     .body =
         "Catch SIGTERM with signal.NotifyContext, then call Shutdown on the http.Server with a "
         "deadline. Shutdown stops accepting connections and waits for active requests, but it "
         "does not wait for hijacked connections or for goroutines you started yourself, so "
         "track background work with a WaitGroup and stop it through a context. Fail the "
         "readiness check first and give the load balancer a few seconds to notice before you "
         "stop listening. Keep the whole shutdown deadline shorter than the grace period of your "
         "orchestrator, or the process will be killed halfway through its cleanup.",
     .status = "published",
     .category = "go",
     .badges = {"http", "reliability", "concurrency"},
     .createdDaysAgo = 166,
     .updatedDaysAgo = 165},
    // 30
    {.slug = "reading-the-race-detector",
     .title = "Reading the Race Detector",
     .summary = "Each race report pairs two conflicting accesses, and reading them together points "
                "straight at the shared state to fix.",
     .body =
         "Run the tests with -race regularly, because the detector only finds races that "
         "actually happen during a run. A report shows two stacks, the access that triggered it "
         "and the earlier conflicting access, plus where each goroutine was created. Read them "
         "as a pair, find the shared variable, then decide who owns it. The fix is usually a "
         "mutex, a channel that hands over ownership, or an atomic for a simple counter, and "
         "never a sleep. The detector does not report false positives, so treat every report as "
         "a bug even when the test passed. Expect slower runs and more memory, which is why it "
         "belongs in CI.",
     .status = "published",
     .category = "go",
     .badges = {"concurrency", "testing", "debugging"},
     .createdDaysAgo = 171,
     .updatedDaysAgo = 170},
    // 31
    {.slug = "virtual-threads-in-practice",
     .title = "Virtual Threads in Practice",
     .summary =
         "Virtual threads make blocking code scale for IO-heavy services, as long as you limit "
         "scarce resources and watch for pinning.",
     .body = "Virtual threads let a Java service use one thread per request without paying for "
             "thousands of platform threads, which suits code that spends most of its time waiting "
             "on IO. Create them with Executors.newVirtualThreadPerTaskExecutor and keep the code "
             "blocking and simple. Limit access to scarce resources such as database connections "
             "with a semaphore or the connection pool, because unlimited threads will happily "
             "overwhelm a database. Watch for pinning, where a virtual thread stays on its carrier "
             "during native calls or, before Java 24, inside synchronized blocks. CPU-bound work "
             "gains nothing.",
     .status = "published",
     .category = "java",
     .badges = {"threads", "concurrency", "performance"},
     .createdDaysAgo = 136,
     .updatedDaysAgo = 135},
    // 32
    {.slug = "records-and-the-end-of-boilerplate",
     .title = "Records and the End of Boilerplate",
     .summary =
         "Records give Java value types in one line, and a compact constructor keeps invalid "
         "instances from ever existing.",
     .body =
         "A record declares a transparent carrier of data in one line, and the compiler supplies "
         "the constructor, accessors, equals, hashCode and toString. Use records for values "
         "defined by their fields, such as request and response types or map keys. Validate in a "
         "compact constructor so invalid instances cannot exist, and copy mutable inputs such as "
         "lists with List.copyOf, since a record is only shallowly immutable. Records cannot "
         "extend other classes, but they can implement interfaces, which combines well with "
         "sealed types and pattern matching. A record with many methods probably wants to be a "
         "class.",
     .status = "published",
     .category = "java",
     .badges = {"java", "api"},
     .createdDaysAgo = 226,
     .updatedDaysAgo = 225},
    // 33
    {.slug = "gradle-builds-you-can-read",
     .title = "Gradle Builds You Can Read",
     .summary = "Declarative scripts, version catalogs and convention plugins keep a Gradle build "
                "readable for the whole team.",
     .body =
         "A build script is code that everyone on the team has to read, so keep it declarative. "
         "Use the Kotlin DSL for better editor support, put dependency versions in a version "
         "catalog, and move shared logic into convention plugins instead of copying blocks "
         "between modules. Avoid doing work at configuration time, which slows down every "
         "invocation, and register tasks lazily. Commit the wrapper so every developer and CI "
         "use the same Gradle version, and turn on the build cache. When a build is slow, run it "
         "with --scan or --profile before guessing, since the report usually points straight at "
         "the culprit.",
     .status = "published",
     .category = "java",
     .badges = {"gradle", "tooling", "ci"},
     .createdDaysAgo = 221,
     .updatedDaysAgo = 220},
    // 34
    {.slug = "jvm-memory-you-can-explain",
     .title = "JVM Memory You Can Explain",
     .summary =
         "A Java process uses far more than its heap, and native memory tracking shows where the "
         "rest of the resident size goes.",
     .body =
         "The heap is only part of a Java process's memory. Metaspace, thread stacks, the code "
         "cache, direct buffers and the collector's own structures all add to the resident size, "
         "which is why a container can be killed while the heap looks fine. Size the heap "
         "relative to the container with MaxRAMPercentage and leave room for the rest. Turn on "
         "Native Memory Tracking and ask jcmd for a summary to see where memory goes by "
         "category. For heap problems, take a heap dump and open it in an analyser to find what "
         "retains the most, and enable GC logging to see pause times and the heap after each "
         "collection.",
     .status = "published",
     .category = "java",
     .badges = {"jvm", "memory", "profiling"},
     .createdDaysAgo = 216,
     .updatedDaysAgo = 215},
    // 35
    {.slug = "checked-exceptions-revisited",
     .title = "Checked Exceptions Revisited",
     .summary = "Checked exceptions help when callers can recover and hurt when every layer just "
                "declares them and passes them along.",
     .body =
         "Checked exceptions work when the caller can reasonably recover, such as a missing file "
         "the user can pick again. They fail when every layer simply declares throws Exception, "
         "or wraps and rethrows without adding anything. Decide at each API boundary which "
         "failures are part of the contract, and document them. Wrap low-level exceptions in "
         "ones that fit your abstraction, always passing the original as the cause. Lambdas and "
         "streams do not mix well with checked exceptions, so handle them inside the lambda or "
         "convert them explicitly. Never catch an exception just to log it and carry on.",
     .status = "published",
     .category = "java",
     .badges = {"errors", "java", "api"},
     .createdDaysAgo = 211,
     .updatedDaysAgo = 210},
    // 36
    {.slug = "streams-are-not-always-faster",
     .title = "Streams Are Not Always Faster",
     .summary =
         "Streams make code clearer but not automatically faster, so measure hot paths with a "
         "real benchmark harness.",
     .body =
         "Streams make many transformations clearer, but they are not an optimisation. For small "
         "collections a plain loop is often faster, because it avoids lambdas, iterators and "
         "intermediate objects, and boxing in a stream of Integer adds further cost. Parallel "
         "streams help only when the work per element is large, the source splits well and "
         "nothing shares state, and they all compete for the same common pool. Measure with JMH "
         "rather than a timing loop in main, because JIT compilation, warm-up and dead code "
         "elimination make naive benchmarks misleading. Choose for readability, then measure the "
         "hot spots.",
     .status = "published",
     .category = "java",
     .badges = {"performance", "java", "benchmarks"},
     .createdDaysAgo = 206,
     .updatedDaysAgo = 205},
    // 37
    {.slug = "set-e-is-not-a-strategy",
     .title = "set -e Is Not a Strategy",
     .summary =
         "The errexit option has too many exceptions to be your error handling, so check the "
         "commands that matter explicitly.",
     .body =
         "The errexit option sounds like a safety net, but its rules are full of exceptions. It "
         "is ignored in the condition of an if or while, in every command of an and-or list "
         "except the last, and inside functions called from such a condition, and a failure "
         "inside a command substitution assigned with local or export is masked. Use set -e "
         "together with set -u and set -o pipefail, but do not rely on it. Check the commands "
         "that matter explicitly with if, or with an or-clause that prints a message and exits. "
         "A small die function keeps messages consistent, and making commands fail on purpose "
         "tests those paths.",
     .status = "published",
     .category = "bash",
     .badges = {"bash", "errors", "automation"},
     .createdDaysAgo = 196,
     .updatedDaysAgo = 195},
    // 38
    {.slug = "quoting-is-the-whole-language",
     .title = "Quoting Is the Whole Language",
     .summary = "Most shell bugs are quoting bugs, and quoting every expansion by default prevents "
                "nearly all of them.",
     .body =
         "Most shell bugs are quoting bugs. An unquoted variable is split on whitespace and "
         "expanded as a glob, so a file name with a space becomes two arguments and a lone star "
         "becomes a list of files. Quote every expansion by default, including command "
         "substitutions, and use \"$@\" to pass arguments through unchanged. Single quotes keep "
         "everything literal, while double quotes still expand variables and commands. When a "
         "value needs both, build it with printf or join separately quoted pieces. Run "
         "shellcheck on every script, since it catches most of these mistakes before they meet "
         "an unexpected file name.",
     .status = "published",
     .category = "bash",
     .badges = {"bash", "shell", "debugging"},
     .createdDaysAgo = 191,
     .updatedDaysAgo = 190},
    // 39
    {.slug = "pipes-without-surprises",
     .title = "Pipes Without Surprises",
     .summary =
         "Pipeline exit codes, subshells, SIGPIPE and buffering explain most of the surprises "
         "that pipes produce in scripts.",
     .body =
         "By default a pipeline's exit status is that of its last command, so a failing producer "
         "hides behind a successful consumer. Set -o pipefail so any failure shows, and read the "
         "PIPESTATUS array when you need to know which stage failed. In bash each stage runs in "
         "a subshell, so a while read loop at the end of a pipe cannot set variables for the "
         "rest of the script; feed the loop through process substitution or enable lastpipe. "
         "Watch for SIGPIPE too: when head exits early, the producer receives the signal, and "
         "with pipefail that looks like an error. Output buffering can delay lines, which stdbuf "
         "fixes.",
     .status = "published",
     .category = "bash",
     .badges = {"bash", "shell", "troubleshooting"},
     .createdDaysAgo = 186,
     .updatedDaysAgo = 185},
    // 40
    {.slug = "arrays-in-bash",
     .title = "Arrays in Bash, Carefully",
     .summary =
         "Arrays keep file names and arguments intact in bash, provided you build and expand "
         "them with the right quoting.",
     .body =
         "Arrays are the safe way to hold a list of file names or arguments in bash, because "
         "every element keeps its spaces intact. Start one with files=() and append with "
         "files+=(\"$path\"), then expand it as \"${files[@]}\" in double quotes so each element "
         "becomes exactly one word. The number of elements is ${#files[@]}, and mapfile -t reads "
         "the lines of a command's output into an array without a fragile loop. Avoid unquoted "
         "expansions, which split the elements again on whitespace. Arrays cannot be exported to "
         "child processes and plain sh has none, so keep the shebang pointing at bash.",
     .status = "published",
     .category = "bash",
     .badges = {"bash", "shell", "snippets"},
     .createdDaysAgo = 181,
     .updatedDaysAgo = 180},
    // 41
    {.slug = "trap-and-cleanup",
     .title = "trap and Cleanup",
     .summary =
         "Register cleanup with trap on EXIT right after creating temporary files so every exit "
         "path removes them.",
     .body =
         "Create temporary files and directories with mktemp, and register their removal "
         "straight away with a trap on EXIT, so the cleanup runs whether the script finishes, "
         "fails under set -e or calls exit early. Trap INT and TERM as well and exit from them "
         "with a suitable status, so an interrupt also passes through the EXIT handler. Keep the "
         "handler short and idempotent, since it may run after only part of the setup, and let "
         "it tolerate files that were never created. Use a single cleanup function for every "
         "step, because a second trap command on the same signal replaces the first one.",
     .status = "published",
     .category = "bash",
     .badges = {"bash", "automation", "reliability"},
     .createdDaysAgo = 176,
     .updatedDaysAgo = 175},
    // 42
    {.slug = "find-with-print0",
     .title = "find With print0",
     .summary =
         "Null-separated output from find survives spaces and newlines in file names, and it "
         "pairs well with xargs and read.",
     .body =
         "File names may contain spaces, quotes and even newlines, which breaks any pipeline "
         "that splits on lines. Use find with -print0 and read the results with xargs -0, so "
         "names are separated by a null byte, which cannot appear in a path. Inside bash, a "
         "while loop with read -r -d '' consumes the same output safely. Often you need no pipe "
         "at all: find -exec with a trailing plus sign passes many files to one command "
         "efficiently. Test destructive commands by printing the matches first, then add -delete "
         "or the real action, and put -maxdepth before other tests to keep the search bounded.",
     .status = "published",
     .category = "bash",
     .badges = {"filesystem", "bash", "terminal"},
     .createdDaysAgo = 121,
     .updatedDaysAgo = 120},
    // 43
    {.slug = "awk-one-liners-worth-knowing",
     .title = "awk One-Liners Worth Knowing",
     .summary = "A handful of awk patterns for printing columns, summing values and counting "
                "occurrences covers most quick log reports.",
     .body =
         "Awk splits each line into fields, which makes it ideal for quick reports on logs. "
         "Print a column with awk '{print $1}', or the last one with $NF. Use -F to set the "
         "separator, such as -F, for simple CSV without quoted commas. Sum a column with awk '{s "
         "+= $2} END {print s}', and count occurrences with an associative array, as in awk "
         "'{c[$1]++} END {for (k in c) print c[k], k}'. Filter before printing with a condition "
         "such as $9 == 500 in front of the action. When a one-liner no longer fits on one line, "
         "save it as a script file with comments.",
     .status = "published",
     .category = "bash",
     .badges = {"awk", "terminal", "snippets"},
     .createdDaysAgo = 116,
     .updatedDaysAgo = 114},
    // 44
    {.slug = "sed-substitutions-that-are-safe",
     .title = "sed Substitutions That Are Safe",
     .summary =
         "Preview every substitution, pick a safe delimiter and escape replacement text before "
         "you let sed edit files in place.",
     .body =
         "Before editing files in place, run the substitution without -i and read the output, or "
         "diff it against the original. GNU sed accepts -i on its own while BSD sed needs a "
         "suffix argument, so a script that must run on both should pass a backup suffix such as "
         "-i.bak. Choose a delimiter that does not appear in the text, such as a comma for "
         "paths, and anchor patterns with ^ and $ when you mean whole lines. Remember that sed "
         "uses basic regular expressions unless you pass -E. When the replacement comes from a "
         "variable, escape slashes, ampersands and backslashes first.",
     .status = "published",
     .category = "bash",
     .badges = {"sed", "regex", "terminal"},
     .createdDaysAgo = 111,
     .updatedDaysAgo = 109},
    // 45
    {.slug = "docker-images-that-stay-small",
     .title = "Docker Images That Stay Small",
     .summary =
         "Multi-stage builds, slim bases and a careful layer order keep container images small, "
         "fast to pull and easy to scan.",
     .body =
         "Small images pull faster, scan faster and expose less. Use a multi-stage build so "
         "compilers and caches stay in the build stage and only the artifact reaches the final "
         "one. Start from a slim or distroless base, and combine package installation with "
         "cleanup in the same RUN step, because files deleted in a later layer still take space. "
         "Keep a .dockerignore file so the build context leaves out the git directory and local "
         "data. Order instructions from least to most frequently changing so the layer cache "
         "stays useful, and check the result with docker history before you push.",
     .status = "published",
     .category = "tooling",
     .badges = {"docker", "containers", "ci"},
     .createdDaysAgo = 106,
     .updatedDaysAgo = 105},
    // 46
    {.slug = "dockerfiles-people-can-trust",
     .title = "Dockerfiles People Can Trust",
     .summary = "Pinned digests, non-root users, secret mounts and signed images make a Dockerfile "
                "something a reviewer can trust.",
     .body =
         "Pin the base image by digest, not just by tag, so a rebuild cannot silently pick up "
         "different contents, and update the pin on purpose. Run as a non-root user, install "
         "only the packages you need, and never pass secrets as build arguments, since they end "
         "up in the image history; use BuildKit secret mounts instead. Sign images and verify "
         "the signatures at deploy time, and generate a software bill of materials so you can "
         "answer quickly when a new vulnerability is announced. Scan images in CI and rebuild "
         "them regularly to pick up patched base layers.",
     .status = "published",
     .category = "tooling",
     .badges = {"docker", "containers", "encryption"},
     .createdDaysAgo = 206,
     .updatedDaysAgo = 204},
    // 47
    {.slug = "compose-for-local-only",
     .title = "Compose for Local Only",
     .summary =
         "Compose is ideal for starting a local stack with one command, and it is best kept away "
         "from production duties.",
     .body =
         "Compose is excellent for starting a database, a queue and the service you are working "
         "on with one command, and that is where it shines. Keep the file focused on local "
         "development: bind mounts for source code, ports published on localhost only, and seed "
         "data that a new teammate can load in minutes. Use healthchecks with depends_on "
         "conditions so services start in a useful order. Put personal settings in an override "
         "file that is not committed. Production needs rolling updates, secret handling and "
         "scheduling that a compose file does not describe well, so resist stretching it that "
         "far.",
     .status = "published",
     .category = "tooling",
     .badges = {"docker", "compose", "tooling"},
     .createdDaysAgo = 101,
     .updatedDaysAgo = 100},
    // 48
    {.slug = "changelogs-with-a-point-of-view",
     .title = "Changelogs With a Point of View",
     .summary = "Write the changelog for people deciding whether to upgrade, with breaking changes "
                "first and the steps they must take.",
     .body =
         "A changelog is for people deciding whether to upgrade, not a copy of the commit log. "
         "Group entries into added, changed, fixed and removed, put breaking changes at the top "
         "with the exact migration step, and write each entry from the reader's side: what they "
         "will notice and what they have to do. Link to the pull request for details instead of "
         "repeating them. Keep an Unreleased section that every change updates as it merges, so "
         "the notes are ready when the tag is. Be honest about regressions and reverted "
         "features, because readers trust a changelog that admits its mistakes.",
     .status = "published",
     .category = "tooling",
     .badges = {"documentation", "writing", "changelog"},
     .createdDaysAgo = 96,
     .updatedDaysAgo = 95},
    // 49
    {.slug = "linters-earn-their-place",
     .title = "Linters Have to Earn Their Place",
     .summary = "Keep only lint rules that catch real bugs or settle recurring arguments, and make "
                "those rules fail the build.",
     .body =
         "Every lint rule costs attention, so each one should catch real bugs or settle an "
         "argument the team keeps having. Start with a small set of high-signal checks, make "
         "them fail the build, and fix or explicitly suppress the existing findings so the "
         "baseline is clean. A warning that everyone ignores teaches people to ignore warnings. "
         "Run the same configuration in the editor, locally and in CI, with pinned versions so "
         "results do not change on their own. When a rule produces mostly false positives, "
         "remove it. Let a formatter settle style completely, so review can focus on behaviour.",
     .status = "published",
     .category = "tooling",
     .badges = {"tooling", "code-review", "ci"},
     .createdDaysAgo = 91,
     .updatedDaysAgo = 90},
    // 50
    {.slug = "git-bisect-when-things-break",
     .title = "git bisect When Things Break",
     .summary =
         "Mark one good and one bad commit, script the test, and let bisect find the breaking "
         "change while you do something else.",
     .body =
         "When you know a good commit and a bad one, git bisect finds the change that broke "
         "things in a logarithmic number of steps. Start with git bisect start, mark the current "
         "commit bad and an older one good, then test each commit it checks out. Better still, "
         "write a script that exits with 0 for good and 1 for bad and hand it to git bisect run, "
         "so the search happens while you do something else. Exit with 125 to skip commits that "
         "cannot be built or tested. Finish with git bisect reset, and turn the script into a "
         "regression test so the bug stays fixed.",
     .status = "published",
     .category = "tooling",
     .badges = {"git", "debugging", "testing"},
     .createdDaysAgo = 86,
     .updatedDaysAgo = 85},
    // 51
    {.slug = "editor-config-as-a-document",
     .title = "Editor Config as a Document",
     .summary =
         "An editorconfig file documents indentation and whitespace conventions once, so every "
         "editor and reviewer agrees.",
     .body =
         "An .editorconfig file at the repository root tells every editor the same basics: "
         "indentation style and width, line endings, the final newline and trailing whitespace. "
         "Treat it as documentation of the team's conventions, with short comments that explain "
         "unusual choices, such as tabs in Makefiles or two spaces in YAML. It removes a whole "
         "class of noisy diffs and review comments about whitespace. Keep it consistent with the "
         "formatter's configuration so the two never fight, and add a CI check that rejects "
         "files breaking the basic rules. Review changes to it like code, since they affect "
         "everyone.",
     .status = "published",
     .category = "tooling",
     .badges = {"tooling", "code-review", "documentation"},
     .createdDaysAgo = 79,
     .updatedDaysAgo = 78},
    // 52
    {.slug = "vim-motions-worth-practising",
     .title = "Vim Motions Worth Practising",
     .summary = "A small set of motions combined with operators and the dot command covers most "
                "everyday editing in Vim.",
     .body =
         "A few motions cover most editing. Use w, b and e to move by words, f and t to jump to "
         "a character on the line, and the percent key to jump between matching brackets. "
         "Combine them with operators: ciw changes a word, dt followed by a comma deletes up to "
         "the comma, and yap copies a paragraph. The dot command repeats the last change, so "
         "shape your edits to be repeatable. Search with a slash and step between matches with n "
         "and N. Practise one new motion a week until it becomes automatic, rather than trying "
         "to learn everything at once.",
     .status = "published",
     .category = "tooling",
     .badges = {"vim", "terminal", "tooling"},
     .createdDaysAgo = 76,
     .updatedDaysAgo = 75},
    // 53
    {.slug = "http-clients-that-timeout",
     .title = "HTTP Clients That Time Out",
     .summary =
         "Set connect and request timeouts on every HTTP client, and retry only idempotent calls "
         "with backoff and jitter.",
     .body =
         "Many HTTP clients wait forever by default, so one slow dependency can hold every "
         "worker hostage. Set a connect timeout, a timeout for the whole request including "
         "reading the body, and a sensible limit on idle pooled connections. Base the numbers on "
         "the latency you have measured, with room for a bad day, and keep them shorter than the "
         "deadline your own callers give you. Retry only idempotent requests, with exponential "
         "backoff, jitter and a cap on attempts. Log each timeout with the target and the "
         "elapsed time, so you can see which dependency is slow.",
     .status = "published",
     .category = "tooling",
     .badges = {"http", "reliability", "api"},
     .createdDaysAgo = 176,
     .updatedDaysAgo = 174},
    // 54
    {.slug = "yaml-is-a-data-format-honestly",
     .title = "YAML Is a Data Format, Honestly",
     .summary =
         "Implicit typing makes YAML surprising, so quote ambiguous values, lint the files and "
         "validate them against a schema.",
     .body =
         "YAML is friendlier to read than JSON, but its implicit typing causes real bugs. In "
         "YAML 1.1 parsers the words no and off can become false, a version such as 1.10 becomes "
         "the number 1.1, and values with a leading zero or with colons may turn into numbers. "
         "Quote strings that could be mistaken for something else, especially country codes, "
         "versions and times of day. Indentation is structure, so never mix tabs and spaces, and "
         "run a linter such as yamllint in CI. Validate files against a schema where one exists. "
         "When a file grows logic and templates, use a real programming language.",
     .status = "published",
     .category = "tooling",
     .badges = {"yaml", "tooling", "troubleshooting"},
     .createdDaysAgo = 171,
     .updatedDaysAgo = 170},
    // 55
    {.slug = "writing-for-readers-in-a-hurry",
     .title = "Writing for Readers in a Hurry",
     .summary =
         "Put the conclusion first, make each opening sentence carry its point, and cut what a "
         "busy reader would skip.",
     .body = "Most readers scan before they read, so put the conclusion first and the reasoning "
             "after it. Make the first sentence of each paragraph carry its point, so someone "
             "reading only those sentences still follows the argument. Use short paragraphs, "
             "concrete nouns and active verbs, and cut words that hedge without adding meaning. "
             "Replace vague words like soon or large with dates and numbers. When you give "
             "instructions, number the steps and put the exact command or setting in each one. "
             "Finally, read the piece as someone with five minutes and a different problem, and "
             "delete what they would skip.",
     .status = "published",
     .category = "design",
     .badges = {"writing", "editorial", "documentation"},
     .createdDaysAgo = 166,
     .updatedDaysAgo = 165},
    // 56
    {.slug = "headings-are-a-table-of-contents",
     .title = "Headings Are a Table of Contents",
     .summary =
         "Headings form the outline that readers navigate by, so make them specific, parallel "
         "and shallow.",
     .body =
         "Readers navigate by headings before they read a word of the body, so the headings "
         "should form an outline that makes sense on its own. Write them as specific statements "
         "or questions, such as Restoring from a snapshot, rather than labels like Details or "
         "Miscellaneous. Keep the hierarchy shallow and never skip a level, because screen "
         "readers and generated tables of contents depend on it. Use parallel grammar for "
         "headings at the same level. If two sections under one heading have nothing in common, "
         "the structure is wrong, and fixing the outline usually improves the writing too.",
     .status = "published",
     .category = "design",
     .badges = {"writing", "editorial", "typography"},
     .createdDaysAgo = 161,
     .updatedDaysAgo = 160},
    // 57
    {.slug = "the-first-draft-is-for-you",
     .title = "The First Draft Is for You",
     .summary =
         "Write the first draft fast to discover what you think, then rewrite it for the reader "
         "and check every fact.",
     .body =
         "The first draft exists to find out what you think, so write it quickly and without "
         "editing. Put down the argument, the examples and the questions you cannot answer yet, "
         "and leave notes to yourself where facts need checking. Then step away for a while. The "
         "second pass is for the reader: cut the warm-up paragraphs, move the main point to the "
         "top, and replace abstractions with examples. Read the text aloud to catch clumsy "
         "sentences. A last pass checks facts, names and commands, because a polished paragraph "
         "with a wrong flag is worse than a rough one.",
     .status = "published",
     .category = "design",
     .badges = {"writing", "editing", "editorial"},
     .createdDaysAgo = 156,
     .updatedDaysAgo = 155},
    // 58
    {.slug = "accessibility-is-not-a-checklist",
     .title = "Accessibility Is Not a Checklist",
     .summary =
         "Automated checks are only a start, so test with a keyboard and a screen reader and "
         "reach for native elements first.",
     .body =
         "Automated checkers catch missing alternative text and low contrast, but they cannot "
         "tell you whether a page is usable. Try your interface with only a keyboard: every "
         "control should be reachable, the focus outline visible and the order logical. Then "
         "spend a few minutes on the main task with a screen reader. Prefer native elements such "
         "as button and label over styled generic containers, since they bring behaviour for "
         "free. Respect the reduced motion preference in CSS, size text in relative units so "
         "zooming works, and never rely on colour alone to carry meaning, such as a red border "
         "for an error.",
     .status = "published",
     .category = "design",
     .badges = {"accessibility", "css", "design"},
     .createdDaysAgo = 151,
     .updatedDaysAgo = 150},
    // 59
    {.slug = "empty-states-are-real-states",
     .title = "Empty States Are Real States",
     .summary =
         "Empty screens deserve real design, with a clear explanation, one useful action and "
         "different words for each kind of empty.",
     .body =
         "An empty list is often the first screen a new user sees, so design it as carefully as "
         "the full one. Explain what would appear here and offer the one action that fills it, "
         "such as creating the first item or clearing a filter. Distinguish between nothing yet, "
         "nothing matching the search and something that failed to load, because each needs "
         "different words and actions. Keep the layout stable so the page does not jump when "
         "data arrives, and reserve the space in CSS rather than flashing a spinner for a tenth "
         "of a second. Test every list with zero, one and many items.",
     .status = "published",
     .category = "design",
     .badges = {"design", "css", "typography"},
     .createdDaysAgo = 146,
     .updatedDaysAgo = 145},
    // 60
    {.slug = "boring-typography-scales",
     .title = "Boring Typography Scales",
     .summary = "One or two families, a short modular scale and sensible line lengths make product "
                "typography calm and consistent.",
     .body =
         "A good type system for a product is deliberately unremarkable. Choose one or two "
         "families, a base size of about 16 pixels and a modular scale with a handful of steps, "
         "then define them once as CSS custom properties. Set the line height near 1.5 for body "
         "text and tighter for headings, and keep lines between about 60 and 75 characters with "
         "a max-width in ch units. Use relative units so text respects the reader's settings. "
         "Resist adding a new size for every component; when a design needs more steps than the "
         "scale has, the scale is usually fine and the design deserves a second look.",
     .status = "published",
     .category = "design",
     .badges = {"typography", "css", "design"},
     .createdDaysAgo = 141,
     .updatedDaysAgo = 140},
    // 61
    {.slug = "deep-work-and-the-backlog",
     .title = "Deep Work and the Backlog",
     .summary =
         "Review the backlog on a schedule, protect long blocks for one item, and leave yourself "
         "the next step before you stop.",
     .body =
         "A long backlog competes for attention even when nobody is working on it. Review it on "
         "a schedule rather than constantly, pick one item that matters for the next few days, "
         "and protect a block of at least two hours for it with notifications off. Write the "
         "next concrete step at the top of the task before you stop, so restarting takes minutes "
         "instead of an hour. Close or archive items that have not moved in months; if they "
         "matter, they will come back. A short list you believe in beats a long one you ignore, "
         "and it makes saying no much easier.",
     .status = "published",
     .category = "workflow",
     .badges = {"roadmap", "workflow", "writing"},
     .createdDaysAgo = 136,
     .updatedDaysAgo = 135},
    // 62
    {.slug = "code-review-as-a-conversation",
     .title = "Code Review as a Conversation",
     .summary = "Review comments work best as a conversation, with reasons given, blocking points "
                "marked and long threads moved to a call.",
     .body = "A review is a conversation between two people who want the same thing, so write "
             "comments you would be happy to say out loud. Ask questions when you are unsure, "
             "explain the reason behind each request, and mark which comments block the merge and "
             "which are only suggestions. Authors help by keeping changes small, describing the "
             "intent and the testing, and pointing reviewers at the tricky parts. Reply to every "
             "comment, even with a short done. When a thread goes back and forth more than twice, "
             "talk it through on a call, then write the outcome down in the thread.",
     .status = "published",
     .category = "workflow",
     .badges = {"code-review", "review", "writing"},
     .createdDaysAgo = 131,
     .updatedDaysAgo = 130},
    // 63
    {.slug = "documentation-next-to-the-code",
     .title = "Documentation Next to the Code",
     .summary =
         "Docs kept in the same repository get reviewed and updated with the code, which is the "
         "best defence against drift.",
     .body =
         "Documentation that lives in the same repository as the code gets reviewed, versioned "
         "and updated in the same pull request, which is the best defence against drift. Keep a "
         "README in each important directory that explains what it is for and how to run it, and "
         "write decision records for the choices future readers will question. Make docs part of "
         "the definition of done, so a reviewer can ask where a change is described. Run the "
         "commands in your docs in CI where you can, so they keep working. Delete documentation "
         "that is wrong, because an outdated page does more harm than a missing one.",
     .status = "published",
     .category = "workflow",
     .badges = {"documentation", "writing", "code-review"},
     .createdDaysAgo = 126,
     .updatedDaysAgo = 125},
    // 64
    {.slug = "estimates-as-ranges",
     .title = "Estimates as Ranges",
     .summary = "Give estimates as ranges with a likely value and the main risk, and let the range "
                "narrow as the work proceeds.",
     .body =
         "A single number hides the uncertainty that everyone needs to plan around. Give "
         "estimates as a range with a likely value, such as three to six days and probably four, "
         "and say what drives the upper end. Break the work down until the largest piece takes a "
         "few days, since uncertainty grows faster than size. Track how your past ranges "
         "compared with the actual time and adjust your habits, not just the numbers. When new "
         "information arrives, update the estimate and say why. A range that narrows as work "
         "progresses builds more trust than a precise date that keeps slipping.",
     .status = "published",
     .category = "workflow",
     .badges = {"roadmap", "workflow", "writing"},
     .createdDaysAgo = 121,
     .updatedDaysAgo = 120},
    // 65
    {.slug = "turning-incidents-into-habits",
     .title = "Turning Incidents Into Habits",
     .summary = "Turn each incident finding into a check, an alert or a recurring reminder with an "
                "owner, so the lesson becomes routine.",
     .body =
         "An incident teaches the most when its lessons become routine rather than a document "
         "nobody opens again. For each finding, ask what would have caught it earlier: a check "
         "in CI, an alert, a runbook step or a safer default. Automate the ones you can, and "
         "turn the rest into recurring reminders with an owner, such as quarterly restore tests "
         "or reviews of certificate expiry dates. Go through open actions in a regular meeting "
         "until they are done. Over time, similar incidents should become rarer and shorter, and "
         "tracking that trend is the real measure of learning.",
     .status = "published",
     .category = "workflow",
     .badges = {"reliability", "automation", "reminders"},
     .createdDaysAgo = 116,
     .updatedDaysAgo = 115},
    // 66
    {.slug = "shipping-the-boring-improvement",
     .title = "Shipping the Boring Improvement",
     .summary =
         "Reserve a fixed share of every cycle for small improvements and ship them as separate, "
         "easy-to-revert changes.",
     .body =
         "Small improvements such as a faster test suite, a clearer error message or a deleted "
         "flag nobody uses rarely make the roadmap, but they pay back every day. Keep a visible "
         "list of them, estimate each in hours, and reserve a fixed share of every cycle for "
         "that list. Ship them as small, separate changes that are easy to review and to revert. "
         "Measure the before and after where you can, such as build minutes saved, and mention "
         "the result in the team update so the work is seen. Boring changes that land steadily "
         "often achieve more than one ambitious rewrite.",
     .status = "published",
     .category = "workflow",
     .badges = {"workflow", "review", "roadmap"},
     .createdDaysAgo = 111,
     .updatedDaysAgo = 110},
    // 67
    {.slug = "notes-from-automating-my-own-workflow",
     .title = "Notes From Automating My Own Workflow",
     .summary =
         "Automate a task once you have done it by hand three times, starting from your written "
         "notes and a short script.",
     .body =
         "Automate a task after you have done it by hand three times and written the steps down, "
         "because those notes become the first version of the script. Start with a short bash "
         "script that runs the steps in order, stops on the first error and prints what it is "
         "doing. Add options only when you need them, and a dry-run mode before anything "
         "destructive. Keep the scripts in a repository with a README, so they move with you to "
         "a new machine. Review them every few months and delete the ones you no longer use, "
         "because an automation you do not trust is worse than none.",
     .status = "published",
     .category = "workflow",
     .badges = {"automation", "tooling", "bash"},
     .createdDaysAgo = 106,
     .updatedDaysAgo = 105},
    // 68
    {.slug = "the-meeting-that-should-be-a-note",
     .title = "The Meeting That Should Be a Note",
     .summary =
         "Status updates and simple decisions work better as written notes, and the meetings "
         "that remain should end as notes anyway.",
     .body =
         "Status updates, announcements and simple decisions with one obvious owner work better "
         "as a written note than as a meeting. A note can be read at any time, searched later "
         "and forwarded to people who were not there. Write it with the decision or the question "
         "first, the context after it, and a clear deadline for objections. Keep meetings for "
         "discussions that need quick back and forth, real disagreement or trust. When a meeting "
         "does happen, write a short summary with the decisions and their owners and share it "
         "the same day, so the meeting becomes a note anyway.",
     .status = "published",
     .category = "workflow",
     .badges = {"workflow", "writing", "documentation"},
     .createdDaysAgo = 66,
     .updatedDaysAgo = 65},
    // 69
    {.slug = "built-with-ai",
     .title = "This Demo Was Built With AI, and That Is the Point",
     .summary =
         "I built this demo in conversation with an AI assistant. Here is what went fast, what "
         "went wrong, and which decisions stayed mine.",
     .body =
         "I built this demo over a few weeks of evenings, in a long conversation with an AI "
         "assistant. I want to describe that honestly, because most accounts I had read were "
         "either breathless or dismissive, and the truth was more ordinary and more useful than "
         "either.\n\n"
         "The routine work went fast. Handlers, data structures, test tables, seed articles and "
         "build scripts arrived in minutes instead of hours, and they stayed consistent: the "
         "same naming, the same error style, the same shape of test from one file to the next. "
         "That consistency mattered more to me than raw speed, because it made the code easy to "
         "review.\n\n"
         "The trouble was complexity I had not asked for. A request for a small cache came back "
         "with eviction policies and metrics. A simple retry grew a configurable backoff "
         "strategy. None of it was exactly wrong, but each addition was code I would have to "
         "read, test and maintain, for problems I did not have.\n\n"
         "I caught these additions only because I read every change before accepting it. Several "
         "times a diff looked tidy while it quietly changed a default or added a dependency, and "
         "the only defence was reading it line by line, as I would read a colleague's pull "
         "request.\n\n"
         "The most useful lesson was to state the constraint rather than the task. Asking for a "
         "login endpoint invited a whole framework. Asking for a login endpoint with no new "
         "dependencies, in under a hundred lines, using the existing error type, got me "
         "something I could keep.\n\n"
         "The second lesson was to show the assistant the whole context. When it saw only one "
         "file, it invented helpers that already existed elsewhere or guessed at interfaces. "
         "When I pasted the related files and conventions, its suggestions fit the project on "
         "the first try far more often.\n\n"
         "The third lesson was to verify every claim by building and running. The assistant "
         "would say a test passed or that a function handled an edge case, and it was usually "
         "right, but not always. I made it a rule that nothing counted as done until I had "
         "compiled it, run the tests and tried the feature myself.\n\n"
         "The fourth lesson was to keep an honest changelog. I wrote down what I asked for, what "
         "I accepted, what I rejected and why. It slowed me down a little, but it turned vague "
         "impressions into a record I could learn from, and it made the history of the project "
         "readable.\n\n"
         "What the assistant did not do was design the system. The architecture and its "
         "trade-offs remained my own decisions: one process, an in-memory store with a file "
         "beside it, seeded articles instead of a database, and a deliberately small front end. "
         "I chose those limits, and I would choose them again for a demo.\n\n"
         "When I asked for options, the assistant was a good sparring partner. It listed "
         "alternatives, pointed out costs I had missed and argued both sides. But it had no "
         "stake in the outcome, and it could not know which compromises this project could "
         "afford. That judgement had to come from me.\n\n"
         "So yes, this demo was built with AI, and that is the point. It shows that the tools "
         "can carry a large share of the typing while a person keeps the responsibility. The "
         "speed was real, the mistakes were real, and reading, testing and deciding are still "
         "the job.",
     .status = "published",
     .category = "workflow",
     .badges = {"open-source", "writing", "documentation"},
     .createdDaysAgo = 2,
     .updatedDaysAgo = 1},
}};

}  // namespace

// Returns a reference to the table itself, not a copy, so it stays valid for the whole run and its
// string views can be read at any time. stampCurated() calls this while static objects are still
// being initialised, which works only because the table is constexpr; a table filled at run time
// might still be empty then. Callers index it by catalogue position without a bounds check, so
// they must stay below kCuratedCount. Position 10, for instance, is the LVM article: created 66
// days ago, updated 65 days ago, with two badges, and by demoAuthors[10 mod 3], which is "tux".
const std::array<SeedArticle, kCuratedCount>& seedContent() { return kSeedContent; }

}  // namespace vemra::content
