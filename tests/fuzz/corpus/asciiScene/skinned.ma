//Maya ASCII 2019 scene
//Name: skinned.ma
//Codeset: UTF-8
requires maya "2019";
requires "velmora2" "2.0.0";
currentUnit -l centimeter -a degree -t film;
fileInfo "application" "velmora";
createNode transform -n "tube";
createNode mesh -n "tubeShape" -p "tube";
createNode mesh -n "tubeShapeOrig" -p "tube";
	setAttr ".io" yes;
	setAttr ".o" -type "mesh" 14 3.061617e-17 -1 -0.5 -0.5 -1 -6.123234e-17 -9.184851e-17 -1 0.5 0.5 -1 1.2246469e-16 3.061617e-17 0 -0.5 -0.5 0 -6.123234e-17 -9.184851e-17 0 0.5 0.5 0 1.2246469e-16 3.061617e-17 1 -0.5 -0.5 1 -6.123234e-17 -9.184851e-17 1 0.5 0.5 1 1.2246469e-16 0 -1 0 0 1 0 16 4 4 4 4 4 4 4 4 3 3 3 3 3 3 3 3 0 1 5 4 1 2 6 5 2 3 7 6 3 0 4 7 4 5 9 8 5 6 10 9 6 7 11 10 7 4 8 11 1 0 12 2 1 12 3 2 12 0 3 12 8 9 13 9 10 13 10 11 13 11 8 13 25 0.375 0.3125 0.4375 0.3125 0.5 0.3125 0.5625 0.3125 0.625 0.3125 0.375 0.5 0.4375 0.5 0.5 0.5 0.5625 0.5 0.625 0.5 0.375 0.6875 0.4375 0.6875 0.5 0.6875 0.5625 0.6875 0.625 0.6875 0.5 0 0.34375 0.15625 0.5 0.3125 0.65625 0.15625 0.5 0.15625 0.5 1 0.34375 0.84375 0.5 0.6875 0.65625 0.84375 0.5 0.84375 1 0 1 6 5 1 2 7 6 2 3 8 7 3 4 9 8 5 6 11 10 6 7 12 11 7 8 13 12 8 9 14 13 16 15 19 17 16 19 18 17 19 15 18 19 20 21 24 21 22 24 22 23 24 23 20 24 "map1";
createNode joint -n "root";
	setAttr ".t" -type "double3" 0 -1 0;
createNode joint -n "tip" -p "root";
	setAttr ".t" -type "double3" 0 2 0;
createNode skinCluster -n "tubeSkin";
	setAttr ".pm[0]" -type "matrix" 1 0 0 0 0 1 0 0 0 0 1 0 0 1 0 1;
	setAttr ".pm[1]" -type "matrix" 1 0 0 0 0 1 0 0 0 0 1 0 0 -1 0 1;
	setAttr -s 14 ".wl";
	setAttr ".wl[0].w[0:1]" 0.996551724137931 0.003448275862068965;
	setAttr ".wl[1].w[0:1]" 0.996551724137931 0.003448275862068965;
	setAttr ".wl[2].w[0:1]" 0.996551724137931 0.003448275862068965;
	setAttr ".wl[3].w[0:1]" 0.996551724137931 0.003448275862068965;
	setAttr ".wl[4].w[0:1]" 0.9615384615384615 0.03846153846153846;
	setAttr ".wl[5].w[0:1]" 0.9615384615384615 0.03846153846153846;
	setAttr ".wl[6].w[0:1]" 0.9615384615384615 0.03846153846153846;
	setAttr ".wl[7].w[0:1]" 0.9615384615384615 0.03846153846153846;
	setAttr ".wl[8].w[0:1]" 0.5 0.5;
	setAttr ".wl[9].w[0:1]" 0.5 0.5;
	setAttr ".wl[10].w[0:1]" 0.5 0.5;
	setAttr ".wl[11].w[0:1]" 0.5 0.5;
	setAttr ".wl[12].w[0]" 1;
	setAttr ".wl[13].w[0:1]" 0.5 0.5;
createNode vlm2SkinLayerData -n "tubeLayers";
	setAttr ".ld" -type "vlm2SkinLayerDataStorage" 14 39 {
"OQAAWgEABJqZAQFouT8BAAAAeAwAAABjbG9zZXN0UG9pbnQAAAAA"};
connectAttr "tubeShapeOrig.o" "tubeSkin.ip[0].ig";
connectAttr "root.wm[0]" "tubeSkin.ma[0]";
connectAttr "tip.wm[0]" "tubeSkin.ma[1]";
connectAttr "tubeSkin.og[0]" "tubeShape.i";
connectAttr "tubeSkin.msg" "tubeLayers.sc";
// End of skinned.ma
