# The layering: the folders whose headers the code of each folder may include, as
# "folder/file.h". A folder is one under src/, or include/qordd (the interface for
# calling drivers and the reading process). This one table is read by CMake, for each
# library's include view and links (cmake/include_views.cmake), and by scripts/lint.sh,
# for every include in src/ and include/. One entry a line: the folder, then the
# folders it may include; a folder may always include its own headers.
#
# The driver's layers run driver -> handoff -> record -> alert -> support, with kernel/
# beside them as the one place that knows the kernel's services; kernel and support are
# the only driver layers that reach the stand-in (platform). os2 is the kernel's side of
# the layouts that the driver and the stand-in both use, and depends on nothing. queue is
# the process-side library, over the stand-in's process services.
#
# The tool's libraries run text -> decode, probe -> host -> run -> render -> cli: text
# (problems, exit statuses, standard streams, input and output files, the console, the
# number and byte writers) depends on nothing; decode reads records and logs against the
# interface and the work area's layout; probe reads probe files and scenarios; host
# boots the driver on the stand-in and calls it as calling drivers and the reading
# process do, for the tool, the tests, the fuzz targets and the benchmarks alike; run
# runs probes and scenarios through host; render shows what decode and run produced;
# cli is the commands. kit is the test kit for calling drivers: the harness, the
# stand-in and the decoder's JSON behind the C calls of qordd/kit.h.
qordd_layer(os2)
qordd_layer(qordd)
qordd_layer(platform  os2)
qordd_layer(support   platform)
qordd_layer(kernel    os2 platform support)
qordd_layer(alert     qordd support)
qordd_layer(record    alert kernel os2 qordd support)
qordd_layer(handoff   kernel os2 qordd record support)
qordd_layer(driver    handoff kernel os2 qordd support)
qordd_layer(queue     platform support)
qordd_layer(text)
qordd_layer(decode    alert qordd support text)
qordd_layer(probe     platform qordd support text)
qordd_layer(host      driver platform qordd support)
qordd_layer(run       alert decode host platform probe qordd support text)
qordd_layer(render    decode probe qordd run support text)
qordd_layer(cli       decode probe qordd render run support text)
qordd_layer(kit       decode host platform qordd render)
