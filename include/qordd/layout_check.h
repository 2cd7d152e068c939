/* A layout check that holds at compile time in C99 and in C++: static_assert in C++,
 * and in C, which has no static assertion before C11, a typedef of an array whose size
 * is negative when the condition fails. C forbids a typedef repeated at file scope, so
 * every check has a name of its own across all the headers. */
#ifndef QORDD_LAYOUT_CHECK_H
#define QORDD_LAYOUT_CHECK_H

#ifdef __cplusplus
#define QORDD_LAYOUT_CHECK(name, condition) static_assert(condition, #name)
#else
#define QORDD_LAYOUT_CHECK(name, condition) typedef char qordd_layout_check_##name[(condition) ? 1 : -1]
#endif

#endif /* QORDD_LAYOUT_CHECK_H */
