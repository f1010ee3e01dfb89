// SPDX-License-Identifier: MIT
// Entries by index, for the process-wide table and context records alike: the loaders' lookups
// of a generated list of entry indices, and the alias fill, in which null entries take the
// address of a loaded command that the registry names as the same command. The caller says
// where the entries and the flags are, and which API's flags count. Also the adapter that lets
// both kinds of load take a lookup answering a function's address.
#include "glbind/glbind_internal.h"

#include <string.h> // memcpy

// Entries are read and written as bytes: the process-wide table's members each have their own
// pointer type, and every function pointer has the same representation.
static GlBindProc EntryAt(const void* entries, size_t index) {
    GlBindProc entry;
    memcpy(&entry, (const char*)entries + index * sizeof entry, sizeof entry);
    return entry;
}

static void SetEntry(void* entries, size_t index, GlBindProc entry) {
    memcpy((char*)entries + index * sizeof entry, &entry, sizeof entry);
}

static int FlagValue(const GlBindFlagSource* flags, size_t index) {
    return flags->Values != NULL ? flags->Values[index] : *flags->Addresses[index];
}

void GlBindLoadCommands(void* entries, const unsigned short* commands, size_t count,
                        GlBindResolveFn resolve) {
    for (size_t i = 0; i < count; ++i) {
        SetEntry(entries, commands[i], (GlBindProc)resolve(GlBindEntryInfos[commands[i]].Name));
    }
}

int GlBindEntryAvailable(const void* entries, const GlBindFlagSource* flags, size_t index) {
    if (EntryAt(entries, index) == NULL) {
        return 0;
    }
    for (size_t k = GlBindProviderStart[index]; k < GlBindProviderStart[index + 1]; ++k) {
        const size_t flag = GlBindProviderFlags[k];
        if ((GlBindFlagApis[flag] & flags->ApiMask) != 0 && FlagValue(flags, flag)) {
            return 1;
        }
    }
    return 0;
}

// One canonical command and its aliases, GlBindAliases[first] up to [end]. Whether a command
// counts as loaded is decided before anything of the group is written, so that a filled entry
// never serves as a source itself.
static size_t FillGroup(void* entries, const GlBindFlagSource* flags, size_t first, size_t end) {
    const size_t canonical = GlBindAliases[first].Canonical;
    const int canonicalLoaded = GlBindEntryAvailable(entries, flags, canonical);
    size_t filled = 0;
    if (EntryAt(entries, canonical) == NULL) {
        for (size_t k = first; k < end; ++k) {
            if (GlBindEntryAvailable(entries, flags, GlBindAliases[k].Alias)) {
                SetEntry(entries, canonical, EntryAt(entries, GlBindAliases[k].Alias));
                ++filled;
                break;
            }
        }
    }
    if (canonicalLoaded) {
        const GlBindProc source = EntryAt(entries, canonical);
        for (size_t k = first; k < end; ++k) {
            if (EntryAt(entries, GlBindAliases[k].Alias) == NULL) {
                SetEntry(entries, GlBindAliases[k].Alias, source);
                ++filled;
            }
        }
    }
    return filled;
}

size_t GlBindFillAliasesIn(void* entries, const GlBindFlagSource* flags) {
    size_t filled = 0;
    size_t first = 0;
    while (first < GlBindAliasCount) {
        size_t end = first + 1;
        while (end < GlBindAliasCount &&
               GlBindAliases[end].Canonical == GlBindAliases[first].Canonical) {
            ++end;
        }
        filled += FillGroup(entries, flags, first, end);
        first = end;
    }
    return filled;
}

// ---- Lookups that answer a function's address -----------------------------------------------

// Per thread: each load runs on its caller's thread, and loads on other threads have their own.
static _Thread_local GlBindProcResolver Current;

// POSIX gives object and function pointers one representation, which the loaders' own lookups
// (dlsym) already rely on.
static void* ByName(const char* name) {
    const GlBindProc proc = Current.ByName(name);
    return (void*)proc;
}

static void* ByUbyte(const char* name) {
    const GlBindProc proc = Current.ByUbyte((const unsigned char*)name);
    return (void*)proc;
}

GlBindResolveFn GlBindUseProcResolver(GlBindProcResolver resolver, GlBindProcResolver* saved) {
    *saved = Current;
    Current = resolver;
    if (resolver.ByName != NULL) {
        return &ByName;
    }
    return resolver.ByUbyte != NULL ? &ByUbyte : NULL;
}

void GlBindRestoreProcResolver(GlBindProcResolver saved) {
    Current = saved;
}
