//Maya ASCII 2019 scene
//Name: kdoc.ma
requires maya "2019";
requires "stereoCamera" "10.0";
currentUnit -l centimeter -a degree -t film;
fileInfo "application" "maya";
createNode transform -n "plate";
	rename -uid "5F1A0B2C-4D3E-11EA-8000-000000000001";
createNode mesh -n "plateShape" -p "plate";
	setAttr -k off ".v";
	setAttr ".uvst[0].uvsn" -type "string" "map1";
	setAttr -s 8 ".uvst[0].uvsp[0:7]" -type "float2" 0 0 1 0 1 1 0 1 0.25 0.25 0.75 0.25 0.75 0.75 0.25 0.75;
	setAttr ".uvst[1].uvsn" -type "string" "map2";
	setAttr -s 4 ".uvst[1].uvsp[0:3]" -type "float2" 0 0 1 0 1 1 0 1;
	setAttr ".cuvs" -type "string" "map1";
	setAttr -s 8 ".vt[0:7]"  -2 0 2 2 0 2 2 0 -2 -2 0 -2 -1 0 1 1 0 1 1 0 -1 -1 0 -1;
	setAttr -s 8 ".ed[0:7]"  0 1 0 1 2 1 2 3 0 3 0 1 4 5 1 5 6 1 6 7 1 7 4 1;
	setAttr -s 2 -ch 12 ".fc[0:1]" -type "polyFaces" 
		f 4 0 1 2 3
		mu 0 4 0 1 2 3
		h 4 4 5 6 7
		mu 0 4 4 5 6 7
		f 4 4 5 6 7
		mu 0 4 4 5 6 7
		mu 1 4 0 1 2 3
		mc 0 4 0 1 2 3;
	setAttr ".pt[1]" -type "float3" 0 0.5 0 ;
createNode stereoRigTransform -n "rig" -p "plate";
	setAttr ".zp" 2.5;
createNode shadingEngine -n "plateSG";
	setAttr ".ihi" 0;
lockNode -l 1 ;
select -ne :time1;
	setAttr ".o" 1;
select -ne plate;
	setAttr ".tx" 1;
relationship "link" ":lightLinker1" "plateSG.message" ":defaultLightSet.message";
connectAttr "plateShape.iog" "plateSG.dsm" -na;
connectAttr "rig.msg" "plate.msg" -na;
// End of kdoc.ma
