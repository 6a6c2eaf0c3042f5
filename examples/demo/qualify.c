/* zolf-demo qualify: whether a document suits the reflowed view, with what the qualifier found,
 * the scanned test, the compatibility marks and the tool that tagged it. --all runs every check. */
#include <stdio.h>
#include <string.h>

#include "demo.h"
#include "zolf/atom.h"
#include "zolf/cabinet.h"
#include "zolf/dynamic_view.h"
#include "zolf/text.h"

/* Judges one document and prints the findings on standard output as lines of a name and a value.
   RunQualify reads the raw arguments itself, opens the file and passes a cabinet to the qualifier,
   which leaves its findings there. PrintReason spells out the reason bits, and PrintEntry then
   walks the other entries, calling itself for cabinets within cabinets. The scanned test, the
   compatibility marks and the tagging tool are asked of the document afterwards, and the logged
   problems come last. */
static void DestroyCab(void* cab) { KSCabDestroy(cab); }

/* The order is that of the bits: entry i names bit 1 << i. The loop in PrintReason counts to 8 and
   must change along with this table. */
static const char* const kReasonNames[] = {"producer", "security",  "type",    "size",
                                           "pages",    "page-size", "content", "language"};

/* The number is printed whole, so a bit above the eighth still shows in it, though it gets no
   name. A reason of 5 has bits 0 and 2 and prints "Reason: 5 producer type". */
static void PrintReason(uint32_t reason) {
  printf("Reason: %u", reason);
  for (int bit = 0; bit < 8; ++bit) {
    if (reason & (1u << bit)) printf(" %s", kReasonNames[bit]);
  }
  printf("\n");
}

static KSBool PrintEntry(KSCab cab, const char* key, KSCabValueType type, void* prefix) {
  /* RunQualify has already printed the first of these, and put in the second itself as a request,
     so neither is a finding to list. */
  if (strcmp(key, "Reason") == 0 || strcmp(key, "CollectAnalytics") == 0) return true;
  const char* head = prefix;
  switch (type) {
    case kKSCabValueBool:
      printf("%s%s: %s\n", head, key, KSCabGetBool(cab, key, false) ? "true" : "false");
      break;
    case kKSCabValueInt:
      printf("%s%s: %d\n", head, key, KSCabGetInt(cab, key, 0));
      break;
    case kKSCabValueUns:
      printf("%s%s: %u\n", head, key, KSCabGetUns(cab, key, 0));
      break;
    case kKSCabValueInt64:
      printf("%s%s: %lld\n", head, key, (long long)KSCabGetInt64(cab, key, 0));
      break;
    case kKSCabValueUns64:
      printf("%s%s: %llu\n", head, key, (unsigned long long)KSCabGetUns64(cab, key, 0));
      break;
    case kKSCabValueDouble:
      printf("%s%s: %g\n", head, key, KSCabGetDouble(cab, key, 0));
      break;
    case kKSCabValueString:
      printf("%s%s: %s\n", head, key, KSCabGetString(cab, key));
      break;
    case kKSCabValueCab: {
      /* The prefix grows by one key and a dot for each level: key "b" in cabinet "a" prints as
         "a.b". The buffer lives until the nested KSCabEnum returns, which is as long as it is
         used; a longer prefix is cut to fit. */
      char inner[128];
      snprintf(inner, sizeof inner, "%s%s.", head, key);
      KSCabEnum(KSCabGetCab(cab, key), PrintEntry, inner);
      break;
    }
    default:
      break;
  }
  return true;
}

int RunQualify(const Options* given) {
  /* A copy, since the caller's options are const and --password has to change them. The pointer
     options looks at this copy, so OpenDocument sees the password. */
  Options opening = *given;
  const Options* options = &opening;
  bool all = false;
  const char* path = NULL;
  for (int i = 0; i < options->raw_count; ++i) {
    if (strcmp(options->raw[i], "--all") == 0) {
      all = true;
    } else if (strcmp(options->raw[i], "--password") == 0 && i + 1 < options->raw_count) {
      /* As the last argument, --password has no value to take and falls to the next branch, which
         reports the usage. */
      opening.password = options->raw[++i];
    } else if (strncmp(options->raw[i], "--", 2) == 0 || path) {
      Report(0, "usage: zolf-demo qualify FILE [--all]");
      return kExitUsage;
    } else {
      path = options->raw[i];
    }
  }
  if (!path) {
    Report(0, "usage: zolf-demo qualify FILE [--all]");
    return kExitUsage;
  }
  PDDoc doc = OpenDocument(path, options);
  KSCab cab = Own(KSCabNew(), DestroyCab);
  /* This has to be in the cabinet before DVQualifyDocument is given it. */
  if (all) KSCabPutBool(cab, "CollectAnalytics", true);
  const bool qualifies = DVQualifyDocument(doc, cab);
  printf("qualifies: %s\n", qualifies ? "yes" : "no");
  PrintReason(KSCabGetUns(cab, "Reason", 0));
  KSCabEnum(cab, PrintEntry, "");
  printf("scanned: %s\n", DVIsScannedDocument(doc) ? "yes" : "no");
  printf("compatible: %s\n", DVIsDynamicViewCompatible(doc) ? "yes" : "no");
  CosObj version = DVGetCompatibilityVersion(doc);
  if (CosObjGetType(version) == kCosName) {
    printf("compatibility: %s\n", KSAtomGetString(CosNameValue(version)));
  } else {
    printf("compatibility: none\n");
  }
  KSText agent = OwnText(KSTextNew());
  int32_t major = 0, minor = 0, patch = 0;
  DVGetTaggingHistory(doc, agent, &major, &minor, &patch);
  const char* name = Utf8Of(agent);
  if (name[0]) {
    printf("tagged-by: %s %d.%d.%d\n", name, major, minor, patch);
  } else {
    printf("tagged-by: none\n");
  }
  ReportProblems(doc);
  return kExitSuccess;
}
