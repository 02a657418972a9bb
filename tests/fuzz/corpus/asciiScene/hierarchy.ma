//Maya ASCII 2019 scene
//Name: hierarchy.ma
//Codeset: UTF-8
requires maya "2019";
currentUnit -l centimeter -a degree -t film;
fileInfo "application" "velmora";
createNode transform -n "box";
	setAttr ".t" -type "double3" 1 2 3;
createNode mesh -n "boxShape" -p "box";
	setAttr ".o" -type "mesh" 8 -0.5 -0.5 0.5 0.5 -0.5 0.5 -0.5 0.5 0.5 0.5 0.5 0.5 -0.5 0.5 -0.5 0.5 0.5 -0.5 -0.5 -0.5 -0.5 0.5 -0.5 -0.5 6 4 4 4 4 4 4 0 1 3 2 2 3 5 4 4 5 7 6 6 7 1 0 1 7 5 3 6 0 2 4 14 0.375 0 0.625 0 0.375 0.25 0.625 0.25 0.375 0.5 0.625 0.5 0.375 0.75 0.625 0.75 0.375 1 0.625 1 0.875 0 0.875 0.25 0.125 0 0.125 0.25 1 0 1 3 2 2 3 5 4 4 5 7 6 6 7 9 8 1 10 11 3 12 0 2 13 "map1";
createNode transform -n "rig";
createNode transform -n "offset" -p "rig";
	setAttr ".r" -type "double3" 0 45 0;
createNode joint -n "hip";
createNode joint -n "knee" -p "hip";
	setAttr ".t" -type "double3" 0 1 0;
connectAttr "rig.t" "box.s";
// End of hierarchy.ma
