# Section headings stay plain comments, or they would describe the declaration after them.
/^ *\/\* ---/b
/^ *\/\/ ---.*---$/b
/^ *\/\/ ---/,/---$/b
# The opening comment describes the header itself.
1{
  s,^/[*](.*)[*]/$,/**\1 @file */,; t
  s,^/[*](.*)$,/**\1 @file,; t
  s,^//(.*)$,///\1 @file,; t
}
s,^( *)//,\1///,; t
s,^( *)/[*],\1/**,; t
/^#/b
s, // , ///< ,; s, /[*] , /**< ,
